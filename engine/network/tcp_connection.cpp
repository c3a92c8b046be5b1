/*
 * Turns socket notifications into whole command blocks, and blocks into bytes on the stream.
 * OnReceive keeps one buffer with two positions, where the next bytes go and where the next uncut
 * block begins; ReadData fills it and routes the complete blocks, and the rest moves to the front
 * before the next receive. WriteData sends on the calling thread and, while the socket is full,
 * dispatches that thread's messages until OnSend or Close sets an event. A size word out of range
 * ends reading for good through malformed_.
 */
#include "engine/network/tcp_connection.h"

#include <cstring>
#include <mutex>
#include <string>

#include "engine/network/command_block.h"
#include "engine/network/command_block_factory.h"
#include "engine/network/network_globals.h"
#include "engine/network/network_log.h"
#include "engine/network/peer_watch.h"
#include "platform/win/error.h"
#include "platform/win/message.h"
#include "platform/win/sync.h"
#include "platform/win/waitable.h"
#include "shared/process/process_interfaces.h"

namespace {

// Smaller size words are refused. As the limit is above zero, the cutting loop in ReadData
// advances with every block.
constexpr std::int32_t kLeastBlockSize = 37;

// Keeps the low 32 bits, which is what the %x formats take; fit for log lines, not for turning
// back into a pointer.
unsigned Address(const void* pointer) {
  return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pointer));
}

bool IsCloseNotification(const win::MSG& msg) {
  return msg.message == mfc::WM_SOCKET_DEAD ||
         (msg.message == mfc::WM_SOCKET_NOTIFY &&
          win::WSAGETSELECTEVENT(msg.lParam) == win::FD_CLOSE);
}

}  // namespace

TcpConnection::TcpConnection() : peek_buffer_(new std::uint8_t[kBufferSize]) {
  WatchConnection(this);
  current_read_ = peek_buffer_.get();
  current_command_ = peek_buffer_.get();
  NetworkLog(3,
             "Initializing m_pPeekBuffer=0x%08x, m_pCurrentReadBuffer=0x%08x, "
             "m_pCurrentCommandBuffer=0x%08x",
             Address(peek_buffer_.get()), Address(current_read_), Address(current_command_));
}

// Leaves the peer watch before the teardown, since that watch calls Abort from a thread of its
// own.
TcpConnection::~TcpConnection() {
  UnwatchConnection(this);
  if (IsConnected())
    TcpConnection::Close();
}

bool TcpConnection::Open() {
  SetConnected(true);
  return true;
}

bool TcpConnection::Close(ICallBack* callback) {
  SetConnected(false);
  Connection::Close();
  // Set before the socket goes, so that a WriteData waiting for room gives up.
  closed_.Set();
  {
    // Abort tests and uses m_hSocket under the same lock, so the handle cannot be closed between
    // its test and its shutdown.
    std::lock_guard lock(socket_mutex_);
    CAsyncSocket::Close();
  }
  if (callback)
    callback->CallBack(reinterpret_cast<win::LONG_PTR>(static_cast<CAsyncSocket*>(this)));
  return true;
}

void TcpConnection::Abort() {
  std::lock_guard lock(socket_mutex_);
  if (m_hSocket != win::INVALID_SOCKET)
    win::shutdown(m_hSocket, win::SD_BOTH);
}

std::string TcpConnection::GetPeerAddress() {
  std::string address;
  win::UINT port = 0;
  if (m_hSocket == win::INVALID_SOCKET || !GetPeerName(address, port))
    return std::string();
  return address;
}

void TcpConnection::KeepAlive(const char* failure) {
  const win::BOOL on = win::TRUE;
  if (!SetSockOpt(win::SO_KEEPALIVE, &on, sizeof on))
    NetworkLog(3, "%s", failure);
}

void TcpConnection::SendWithoutDelay() {
  // A request waits for its answer: each block must leave at once, not wait for the
  // acknowledgement of the last one, which the peer delays while it has nothing to send.
  const win::BOOL on = win::TRUE;
  if (!SetSockOpt(win::TCP_NODELAY, &on, sizeof on, win::IPPROTO_TCP))
    NetworkLog(3, "TcpConnection - unable to set the no-delay option");
}

void TcpConnection::OnReceive(int error) {
  SetSocketError(error);
  if (error != 0)
    NetworkLog(0, "TcpConnection::OnReceive error = %i", error);
  else
    NetworkLog(3, "TcpConnection::OnReceive");
  // A protocol may keep this thread's messages flowing while it handles a block; a notification
  // that arrives meanwhile is served once the buffer is consistent again.
  if (receiving_) {
    receive_again_ = true;
    return;
  }
  receiving_ = true;
  // Another pass follows when a notification was put off or the last receive filled its room. A
  // closed socket ends the loop, since handling a block may close the connection.
  do {
    // Cleared before reading, so a notification during ReadData sets it again and earns another
    // pass.
    receive_again_ = false;
    if (malformed_)
      break;
    left_over_ = ReadData(current_read_, current_command_, left_over_);
    if (malformed_)
      break;
    std::uint8_t* start = peek_buffer_.get();
    if (left_over_ > 0) {
      NetworkLog(3, "TcpConnection::OnReceive - left over data");
      // With 300 bytes buffered, a 200-byte block and 100 bytes of a longer one, ReadData returns
      // 100 and leaves current_command_ at offset 200. Those 100 bytes move to offset 0 and the
      // next receive writes at offset 100, with room for 8092. The ranges may overlap, hence
      // memmove.
      std::memmove(start, current_command_, left_over_);
      current_read_ = start + left_over_;
    } else {
      NetworkLog(3, "TcpConnection::OnReceive - no left over data");
      current_read_ = start;
    }
    current_command_ = start;
    NetworkTrace(0,
                 "m_pPeekBuffer=0x%08x, m_pCurrentReadBuffer=0x%08x, "
                 "m_pCurrentCommandBuffer=0x%08x, m_nLeftOverData=%i",
                 Address(start), Address(current_read_), Address(current_command_), left_over_);
  } while ((receive_again_ || filled_) && m_hSocket != win::INVALID_SOCKET);
  receiving_ = false;
}

std::int32_t TcpConnection::ReadData(std::uint8_t* read,
                                     std::uint8_t* command,
                                     std::int32_t buffered) {
  NetworkTrace(3, "TcpConnection::ReadData - entering pData=0x%08x", Address(read));
  // `read` lies `buffered` bytes past the start, so the room ends exactly at the buffer's end.
  // What is left over is always shorter than one block of at most kBufferSize, so the room is at
  // least 1.
  const int room = kBufferSize - buffered;
  const int received = Receive(read, room);
  filled_ = received == room;
  if (received != 0 && received != win::SOCKET_ERROR) {
    NetworkLog(3, "TcpConnection::ReadData - Receive() returned %i", received);
    buffered += received;
  } else {
    NetworkLog(0, "Receive failed nLength = %i", received);
  }
  while (buffered >= kLeastHeaderBytes) {
    std::int32_t size = 0;
    // Copied rather than read through a cast, because a block may begin at any offset and the word
    // need not be aligned.
    std::memcpy(&size, command + 8, sizeof size);
    // Checked before waiting for the rest: a block larger than the buffer could never become
    // complete.
    if (size < kLeastBlockSize || size > kBufferSize) {
      DropMalformedStream();
      return 0;
    }
    if (buffered < size) {
      NetworkLog(
          3, "TcpConnection::ReadData - did not receive all of the data length %i, data size %i",
          buffered, size);
      break;
    }
    current_command_ = command;
    OnReceiveCommandBuffer(command, size);
    if (malformed_)
      return 0;
    command += size;
    buffered -= size;
  }
  current_command_ = command;
  if (buffered > 0 && buffered < kLeastHeaderBytes)
    NetworkLog(3,
               "TcpConnection::ReadData - data length less than command block size length %i, "
               "size %i",
               buffered, kLeastHeaderBytes);
  NetworkLog(3, "TcpConnection::ReadData - leaving");
  return buffered;
}

// The block lives only until OnReceiveCommandBlock returns. Bytes the factory makes no block of
// are skipped, and the stream stays in step because ReadData advances by the size word either way.
void TcpConnection::OnReceiveCommandBuffer(std::uint8_t* command, std::int32_t length) {
  NetworkTrace(3, "TcpConnection::OnReceiveCommandBuffer pCommandBuffer=0x%08x, nLength=%i",
               Address(command), length);
  std::unique_ptr<CommandBlock> block =
      CommandBlockFactory::Instance().CreateFromBytes(command, length);
  if (!block) {
    NetworkLog(3, "TcpConnection::OnReceiveCommandBuffer - failed to create command block");
    return;
  }
  NetworkLog(3, "TcpConnection::OnReceiveCommandBuffer - before OnReceiveCommandBlock");
  OnReceiveCommandBlock(block.get());
  NetworkLog(3, "TcpConnection::OnReceiveCommandBuffer - after OnReceiveCommandBlock");
}

void TcpConnection::DropMalformedStream() {
  NetworkLog(0, "TcpConnection::ReadData - invalid block size, closing connection");
  // The flag and the empty buffer come before Close and OnDisconnect, so whatever those calls
  // reach finds reading already ended.
  malformed_ = true;
  left_over_ = 0;
  current_read_ = current_command_ = peek_buffer_.get();
  Close();
  OnDisconnect(win::ERROR_INVALID_DATA);
}

// Send may take only part: of 1000 bytes it may accept 600, and the next call offers 400 from
// offset 600. After a false return the peer may therefore hold the beginning of a block.
bool TcpConnection::WriteData(const std::uint8_t* data, std::int32_t length) {
  NetworkTrace(3, "TcpConnection::Write");
  NetworkTrace(3, "TcpConnection::Write socket pData %x, length %i", Address(data), length);
  std::int32_t written = 0;
  while (written < length) {
    const int sent = Send(data + written, length - written);
    if (sent != win::SOCKET_ERROR) {
      written += sent;
      continue;
    }
    const int error = win::WSAGetLastError();
    if (error != win::WSAEWOULDBLOCK) {
      NetworkLog(0, "TcpConnection::Write socket error %lu", static_cast<unsigned long>(error));
      return false;
    }
    NetworkLog(2, "TcpConnection::Write socket error WSAEWOULDBLOCK");
    if (!WaitUntilWritable())
      return false;
  }
  return true;
}

// OnSend, which sets send_ready_, arrives as a message of this thread, so waiting on the events
// alone would not end. Each round waits briefly, then dispatches what is queued.
bool TcpConnection::WaitUntilWritable() {
  for (;;) {
    const win::HANDLE events[] = {send_ready_.Get(), closed_.Get()};
    const win::DWORD result = win::WaitForMultipleObjects(2, events, win::FALSE, 10);
    win::MSG kept{};
    bool have_kept = false;
    win::MSG msg;
    // Peeked without removal, so a quit message stays in the queue for the thread's own loop.
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_NOREMOVE) && msg.message != win::WM_QUIT) {
      if (!have_kept && IsCloseNotification(msg)) {
        // Dispatching it here would run OnClose in the middle of WriteData. It is taken out,
        // posted again below and handled after the writer has returned.
        win::PeekMessage(&kept, nullptr, msg.message, msg.message, win::PM_REMOVE);
        have_kept = true;
        continue;
      }
      DispatchOneMessage();
    }
    if (have_kept) {
      win::PostMessage(kept.hwnd, kept.message, kept.wParam, kept.lParam);
      return false;
    }
    switch (result) {
      case win::WAIT_TIMEOUT:
        continue;
      case win::WAIT_OBJECT_0:
        return true;
      case win::WAIT_OBJECT_0 + 1:
        return false;
      default:
        NetworkLog(0, "TcpConnection::Write socket error waiting for event %lu",
                   static_cast<unsigned long>(result));
        return true;
    }
  }
}

void TcpConnection::OnSend(int error) {
  SetSocketError(error);
  if (error != 0)
    NetworkLog(0, "TcpConnection::OnSend error = %i", error);
  else
    NetworkLog(3, "TcpConnection::OnSend");
  // Set on an error too: the waiting writer wakes and its next Send reports the failure.
  send_ready_.Set();
}

void TcpConnection::OnClose(int error) {
  SetSocketError(error);
  Close();
  OnDisconnect(0);
}

bool TcpClientConnection::Open(const char* address, win::UINT port, win::HANDLE completion) {
  // Stored before Connect, so that OnConnect finds it.
  completion_ = completion;
  if (!Connect(address, port)) {
    const int error = win::WSAGetLastError();
    // WSAEWOULDBLOCK means the connect is under way and OnConnect will report it. After any other
    // error the event is not signalled; the false return is the only notice.
    if (error != win::WSAEWOULDBLOCK) {
      SetSocketError(error);
      SetConnected(false);
      completion_ = nullptr;
      return false;
    }
  }
  KeepAlive("TcpClientConnection::Open - error unable to set keepalive option");
  SendWithoutDelay();
  return true;
}

void TcpClientConnection::OnConnect(int error) {
  if (error != 0) {
    SetSocketError(error);
    SetConnected(false);
  } else {
    SetConnected(true);
  }
  // Signalled on failure as well, so the waiting caller must check whether the connection is
  // connected. Clearing the handle keeps it from being signalled twice.
  if (completion_)
    win::SetEvent(completion_);
  completion_ = nullptr;
}

void TcpServerConnection::Open(win::HANDLE completion) {
  completion_ = completion;
  KeepAlive("TcpServerConnection::Open - error unable to set keepalive option");
  SendWithoutDelay();
  // Marked before the signal, so the woken thread finds the connection connected.
  SetConnected(true);
  if (completion_)
    win::SetEvent(completion_);
}
