/*
 * Carries blocks between two processes through a pair of shared memory sections, each side reading
 * the section the other writes. Open settles who came first: the first side waits on a thread for
 * all four events, the second sets them and polls for a mark in its read section. After that a
 * receive thread routes incoming blocks and a close thread waits for the shared close event. Locks
 * are taken in the order routing, close, section; a writer waits for permission without holding
 * the section lock, so a close can still remove the views.
 */
#include "engine/network/local_connection.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "engine/network/command_block.h"
#include "engine/network/command_block_factory.h"
#include "engine/network/network_log.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/sync.h"
#include "platform/win/thread.h"
#include "platform/win/waitable.h"
#include "shared/files/memory_file.h"
#include "shared/process/process_interfaces.h"

namespace {

unsigned Address(const void* pointer) {
  return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pointer));
}

std::unique_ptr<MemoryFile> MapSection(const char* name) {
  return std::make_unique<MemoryFile>(nullptr, win::GENERIC_READ | win::GENERIC_WRITE, nullptr, 0,
                                      0, 0, name, LocalConnection::kSectionSize, 0, 0, 0,
                                      LocalConnection::kSectionSize);
}

// A thread cannot join itself, so when it runs this on its own std::thread it is detached instead;
// either way the object ends up not joinable and can be destroyed or assigned without terminating
// the program.
void Join(std::thread& thread) {
  if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
    thread.join();
  else if (thread.joinable())
    thread.detach();
}

}  // namespace

LocalConnection::LocalConnection() {
  NetworkLog(2, "LocalConnection created");
}

LocalConnection::~LocalConnection() {
  NetworkLog(2, "LocalConnection destroyed");
  if (opening_)
    CancelOpen();
  LocalConnection::Close();
  // The threads use the events, so the handles are closed after the joins.
  Join(open_thread_);
  Join(receive_thread_);
  Join(close_thread_);
  CloseEvents();
  if (close_notification_)
    win::CloseHandle(close_notification_);
}

bool LocalConnection::Open(win::HANDLE completion) {
  NetworkLog(2, "LocalConnection - opening - connection to open 0x%08x", Address(this));
  closed_locally_ = false;
  bool first = false;
  if (!CreateEvents(&first)) {
    NetworkLog(2, "LocalConnection - Open failed");
    return false;
  }
  if (first) {
    completion_ = completion;
    opening_ = true;
    open_thread_ = std::thread(&LocalConnection::WaitForOpen, this);
    return true;
  }
  if (!InitializeReadWriteBuffers() || !SetupCloseNotification()) {
    NetworkLog(0, "Failed to open local connection");
    return false;
  }
  // Both sides name the same four events with the directions swapped, so setting all of them
  // completes the first side's wait.
  for (win::HANDLE event : events_)
    win::SetEvent(event);
  // Receiving starts once the first side has taken the four events (it marks its section then),
  // so that this side's receiver cannot take an event meant for the first.
  if (!WaitForOpenedMark()) {
    NetworkLog(0, "Failed to open local connection");
    DoClose(nullptr);
    return false;
  }
  SetConnected(true);
  StartReceiving();
  if (completion)
    win::SetEvent(completion);
  NetworkLog(0, "Opened local connection");
  return true;
}

void LocalConnection::WaitForOpen() {
  // Waits for all four events together, which also resets them, so one stray signal does not end
  // the wait.
  win::WaitForMultipleObjects(kEventCount, events_, win::TRUE, win::INFINITE);
  opening_ = false;
  // CancelOpen raises this flag before it sets the events, which tells a cancelled wait from a
  // peer's arrival.
  if (stop_receiving_) {
    NetworkLog(0, "Failed to open local connection");
    NetworkLog(2, "LocalConnection - Open failed - WAIT_ABANDONED");
    return;
  }
  if (InitializeReadWriteBuffers()) {
    // The rendezvous took the write permission the second side granted along with the rest.
    win::SetEvent(events_[kWritePermission]);
    {
      std::lock_guard sections(section_lock_);
      // The second side polls this word in its read section. As -1 lies outside the block lengths
      // 1 to 16380 that ReadData accepts, it cannot pass for a block.
      std::memcpy(write_view_, &kOpenedMark, sizeof kOpenedMark);
    }
    SetupCloseNotification();
    SetConnected(true);
    NetworkLog(0, "Opened local connection");
    StartReceiving();
  } else {
    NetworkLog(0, "Failed to open local connection");
    NetworkLog(2, "LocalConnection - Open failed to Initialize read/write buffers");
  }
  if (completion_)
    win::SetEvent(completion_);
}

bool LocalConnection::WaitForOpenedMark() {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kRendezvousTimeoutMs);
  for (;;) {
    {
      std::lock_guard sections(section_lock_);
      std::int32_t word = 0;
      std::memcpy(&word, read_view_, sizeof word);
      if (word == kOpenedMark) {
        word = 0;
        std::memcpy(read_view_, &word, sizeof word);
        return true;
      }
    }
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    win::Sleep(1);
  }
}

void LocalConnection::CancelOpen() {
  stop_receiving_ = true;
  for (win::HANDLE event : events_) {
    if (event)
      win::SetEvent(event);
  }
  Join(open_thread_);
  DoClose(nullptr);
}

// A side that is not connected skips DoClose: the callback is then not called, yet the result is
// still true. The close lock is recursive because DoClose takes it again.
bool LocalConnection::Close(ICallBack* callback) {
  Connection::Close();
  std::lock_guard lock(close_lock_);
  if (IsConnected()) {
    // The close is told through its own event, which could overtake the last block: let the peer
    // take that block first (a peer that is gone leaves after a second).
    if (win::WaitForSingleObject(events_[kWritePermission], kCloseFlushMs) == win::WAIT_OBJECT_0)
      win::SetEvent(events_[kWritePermission]);
    NetworkLog(0, "Closed local connection");
    NetworkLog(2, "LocalConnection - connection to close 0x%08x", Address(this));
    DoClose(callback);
  }
  return true;
}

// Stops receiving, drops the views and then signals the close event. A reader or writer on another
// thread finds null views under the section lock instead of unmapped memory. closed_locally_ is
// set before the event, since the event also wakes this side's own close thread, which must not
// report a disconnect.
void LocalConnection::DoClose(ICallBack* callback) {
  std::lock_guard lock(close_lock_);
  NetworkLog(2, "LocalConnection::DoClose");
  StopReceiving();
  completion_ = nullptr;
  {
    std::lock_guard sections(section_lock_);
    read_view_ = nullptr;
    write_view_ = nullptr;
    read_section_.reset();
    write_section_.reset();
  }
  SetConnected(false);
  closed_locally_ = true;
  if (close_notification_)
    win::SetEvent(close_notification_);
  if (callback)
    callback->CallBack(reinterpret_cast<win::LONG_PTR>(this));
}

void LocalConnection::StartReceiving() {
  NetworkLog(2, "LocalConnection - StartReceiving");
  stop_receiving_ = false;
  // Assigning to a std::thread that is still joinable would terminate the program, so the previous
  // one is joined or detached first.
  Join(receive_thread_);
  receive_thread_ = std::thread(&LocalConnection::WaitForReceive, this);
}

void LocalConnection::StopReceiving() {
  NetworkLog(2, "LocalConnection - StopReceiving");
  stop_receiving_ = true;
  if (events_[kIncomingData])
    win::SetEvent(events_[kIncomingData]);
}

bool LocalConnection::WaitForIncomingData() {
  return win::WaitForSingleObject(events_[kIncomingData], win::INFINITE) == win::WAIT_OBJECT_0;
}

bool LocalConnection::WaitForWritePermission() {
  return win::WaitForSingleObject(events_[kWritePermission], win::INFINITE) == win::WAIT_OBJECT_0;
}

// Copies the block out under the section lock and then sets read-done, which is the peer's write
// permission, so the peer may overwrite the section from then on. A length word of 100 yields 100
// bytes from offset 4; 16381 yields null, and the event is set all the same.
std::unique_ptr<std::uint8_t[]> LocalConnection::ReadData(std::int32_t* length) {
  std::lock_guard sections(section_lock_);
  *length = 0;
  if (!read_view_)
    return nullptr;
  std::int32_t size = 0;
  std::memcpy(&size, read_view_, sizeof size);
  std::unique_ptr<std::uint8_t[]> data;
  // The length word comes from the other process: a block never exceeds the section.
  if (size > 0 && size <= GetMaximumBlockSize()) {
    data.reset(new std::uint8_t[size]);
    std::memcpy(data.get(), read_view_ + 4, size);
    *length = size;
    NetworkLog(2, "LocalConnection::ReadData pData 0x%08x, length %i", Address(data.get()), size);
    NetworkLogHex(data.get(), std::min<std::size_t>(size, 16), 3);
  }
  win::SetEvent(events_[kReadDone]);
  return data;
}

bool LocalConnection::WriteData(const std::uint8_t* data, std::int32_t length) {
  NetworkLog(2, "LocalConnection::WriteData pData 0x%08x, length %i", Address(data), length);
  NetworkLogHex(data, std::min<std::size_t>(std::max(length, 0), 16), 3);
  if (length < 0 || length > GetMaximumBlockSize() || !write_view_)
    return false;
  if (!WaitForWritePermission())
    return false;
  // The wait above may have lasted through a close, so the view is checked again under the lock.
  std::lock_guard sections(section_lock_);
  if (!write_view_)
    return false;
  std::memcpy(write_view_, &length, sizeof length);
  std::memcpy(write_view_ + 4, data, length);
  write_section_->Flush(write_view_, static_cast<win::DWORD>(length + 4));
  win::SetEvent(events_[kOutgoingData]);
  return true;
}

bool LocalConnection::InitializeReadWriteBuffers() {
  try {
    read_section_ = MapSection(ReadSectionName());
    write_section_ = MapSection(WriteSectionName());
  } catch (const MemoryFileException&) {
    read_section_.reset();
    write_section_.reset();
    NetworkLog(2, "LocalConnection - InitializeReadWriteBuffers failed");
    return false;
  }
  read_view_ = static_cast<std::uint8_t*>(read_section_->GetAddress());
  write_view_ = static_cast<std::uint8_t*>(write_section_->GetAddress());
  // Grants the peer its first write, as its write permission is this side's read-done event.
  win::SetEvent(events_[kReadDone]);
  return true;
}

bool LocalConnection::CreateEvents(bool* first) {
  const char* names[kEventCount] = {IncomingDataName(), OutgoingDataName(), WritePermissionName(),
                                    ReadDoneName()};
  for (int i = 0; i < kEventCount; ++i) {
    events_[i] = win::CreateEvent(nullptr, win::FALSE, win::FALSE, names[i]);
    if (!events_[i]) {
      CloseEvents();
      return false;
    }
    // The last event decides which side came first; the error code has to be read before another
    // call replaces it.
    if (i == kEventCount - 1)
      *first = win::GetLastError() != win::ERROR_ALREADY_EXISTS;
  }
  return true;
}

void LocalConnection::CloseEvents() {
  for (win::HANDLE& event : events_) {
    if (event)
      win::CloseHandle(event);
    event = nullptr;
  }
}

// Manual reset lets one signal wake the close threads of both sides. The reset clears a signal
// left by an earlier connection before the new thread begins to wait.
bool LocalConnection::SetupCloseNotification() {
  close_notification_ =
      win::CreateEvent(nullptr, win::TRUE, win::FALSE, LocalConnectionNames::kCloseEvent);
  if (!close_notification_) {
    NetworkLog(2, "LocalConnection - SetupCloseNotification failed");
    return false;
  }
  win::ResetEvent(close_notification_);
  Join(close_thread_);
  close_thread_ = std::thread(&LocalConnection::WaitForClose, this, close_notification_);
  return true;
}

void LocalConnection::WaitForReceive() {
  // StopReceiving also wakes this wait, so the flag is tested before anything is read.
  while (WaitForIncomingData() && !stop_receiving_) {
    // A close from the peer waits until the block read here has been routed.
    std::lock_guard routing(routing_lock_);
    std::int32_t length = 0;
    std::unique_ptr<std::uint8_t[]> data = ReadData(&length);
    if (!data) {
      if (stop_receiving_)
        break;
      // A length no block can have: nothing after it can be trusted.
      NetworkLog(0, "LocalConnection - WaitForReceive - invalid block length, closing connection");
      Close();
      break;
    }
    std::unique_ptr<CommandBlock> block =
        CommandBlockFactory::Instance().CreateCommandBlock(data.release(), length);
    if (block)
      OnReceiveCommandBlock(block.get());
  }
  NetworkLog(2, "LocalConnection - WaitForReceive - receive cancelled");
}

// The routing lock is taken first, as in the receive thread; the opposite order could deadlock
// with it. On a remote close, OnDisconnect runs before DoClose removes the views and clears the
// connected state.
void LocalConnection::WaitForClose(win::HANDLE notification) {
  win::WaitForSingleObject(notification, win::INFINITE);
  std::lock_guard routing(routing_lock_);
  std::lock_guard lock(close_lock_);
  if (closed_locally_) {
    NetworkLog(2, "LocalConnection - WaitForClose - connection closed locally");
  } else {
    NetworkLog(0, "Closed local connection");
    NetworkLog(2, "LocalConnection - WaitForClose - connection closed remotely");
    OnDisconnect(1);
    DoClose(nullptr);
  }
}
