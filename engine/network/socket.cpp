/*
 * Opens a datagram socket for broadcasting, sends through it and keeps the worker threads that use
 * it. A socket_ of 0 means closed, and failures leave their code in last_error_. Cancellation has
 * two signs, the flag behind IsCancelled and the event that RepeatUntilCancelled waits on;
 * CancelExecution sets both, then joins the threads.
 */
#include "engine/network/socket.h"

#include <cstring>
#include <utility>

#include "engine/network/joinable_thread.h"
#include "platform/win/error.h"
#include "platform/win/waitable.h"

namespace {

win::sockaddr_in Ipv4Address(int port, win::u_long address) {
  win::sockaddr_in in{};
  in.sin_family = win::AF_INET;
  // The port is turned into network order here, while the address must already be in it, as
  // inet_addr returns it. INADDR_ANY and INADDR_BROADCAST read the same in either order.
  in.sin_port = win::htons(static_cast<win::u_short>(port));
  in.sin_addr.s_addr = address;
  return in;
}

}  // namespace

Socket::Socket() = default;

Socket::~Socket() {
  // This waits without signalling the cancel event, so a thread inside RepeatUntilCancelled must
  // have been cancelled before. Threads that use a subclass's members must have ended by then too.
  JoinThreads();
}

bool Socket::IsCancelled() {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

void Socket::SetCancelled(bool cancelled) {
  std::lock_guard lock(mutex_);
  cancelled_ = cancelled;
}

void Socket::CancelExecution() {
  SetCancelled(true);
  cancel_event_.Set();
  JoinThreads();
}

void Socket::StartThread(std::function<void()> body) {
  auto thread = std::make_shared<JoinableThread>(std::move(body));
  std::lock_guard lock(threads_mutex_);
  threads_.push_back(std::move(thread));
}

void Socket::JoinThreads() {
  std::vector<std::shared_ptr<JoinableThread>> threads;
  {
    std::lock_guard lock(threads_mutex_);
    // The list is taken under the lock but joined outside it, so a thread being waited for can
    // still call StartThread without a deadlock.
    threads.swap(threads_);
  }
  for (const std::shared_ptr<JoinableThread>& thread : threads)
    thread->Join();
}

void Socket::KeepSocketError() {
  last_error_ = static_cast<std::uint32_t>(win::WSAGetLastError());
}

bool Socket::CreateBroadcastSocket() {
  const win::SOCKET created = win::socket(win::AF_INET, win::SOCK_DGRAM, 0);
  if (created == win::INVALID_SOCKET) {
    KeepSocketError();
    return false;
  }
  const int on = 1;
  if (win::setsockopt(created, win::SOL_SOCKET, win::SO_BROADCAST,
                      reinterpret_cast<const char*>(&on), sizeof on) != 0) {
    // Read before closesocket, which could overwrite the Winsock error.
    KeepSocketError();
    win::closesocket(created);
    return false;
  }
  socket_ = created;
  return true;
}

bool Socket::OpenBoundBroadcastSocket(int port) {
  if (!CreateBroadcastSocket())
    return false;
  const int on = 1;
  if (win::setsockopt(GetSocket(), win::SOL_SOCKET, win::SO_REUSEADDR,
                      reinterpret_cast<const char*>(&on), sizeof on) != 0) {
    KeepSocketError();
  } else if (Bind(port, std::nullopt) == 0) {
    return true;
  }
  // Saved because a failing CloseSocket would replace the error of the step that went wrong.
  const std::uint32_t error = GetLastError();
  CloseSocket();
  last_error_ = error;
  return false;
}

void Socket::RepeatUntilCancelled(const std::function<void()>& send,
                                  const std::function<int()>& interval) {
  while (win::WaitForSingleObject(GetCancelEvent(), 0) != win::WAIT_OBJECT_0) {
    send();
    const int wait = interval();
    // A negative interval counts as 0; cast unchanged, -1 would become INFINITE and the next send
    // would never come.
    if (win::WaitForSingleObject(GetCancelEvent(), static_cast<win::DWORD>(wait > 0 ? wait : 0)) ==
        win::WAIT_OBJECT_0)
      return;
  }
}

bool Socket::CloseSocket() {
  // The exchange gives the handle to a single caller; a second one sees 0 and reports success.
  const win::SOCKET open = socket_.exchange(0);
  if (open == 0)
    return true;
  if (win::closesocket(open) != 0) {
    KeepSocketError();
    return false;
  }
  return true;
}

int Socket::Bind(int port, const std::optional<std::string>& address) {
  win::sockaddr_in local = Ipv4Address(port, win::INADDR_ANY);
  if (address) {
    local.sin_addr.s_addr = win::inet_addr(address->c_str());
    if (local.sin_addr.s_addr == win::INADDR_NONE) {
      last_error_ = win::WSAEINVAL;
      return win::SOCKET_ERROR;
    }
  }
  if (win::bind(GetSocket(), reinterpret_cast<const win::sockaddr*>(&local), sizeof local) != 0) {
    KeepSocketError();
    return win::SOCKET_ERROR;
  }
  return 0;
}

int Socket::SendTo(const void* data,
                   int length,
                   int port,
                   const std::optional<std::string>& host,
                   int flags) {
  win::sockaddr_in destination = Ipv4Address(port, win::INADDR_BROADCAST);
  if (host) {
    destination.sin_addr.s_addr = win::inet_addr(host->c_str());
    // Text that is not a dotted address, such as a machine name, ends up here and is looked up;
    // the first IPv4 address found is used.
    if (destination.sin_addr.s_addr == win::INADDR_NONE) {
      const win::hostent* entry = win::gethostbyname(host->c_str());
      if (!entry || entry->h_addrtype != win::AF_INET || !entry->h_addr_list ||
          !entry->h_addr_list[0]) {
        last_error_ = win::WSAEINVAL;
        return win::SOCKET_ERROR;
      }
      std::memcpy(&destination.sin_addr, entry->h_addr_list[0], sizeof destination.sin_addr);
    }
  }
  const int sent =
      win::sendto(GetSocket(), static_cast<const char*>(data), length, flags,
                  reinterpret_cast<const win::sockaddr*>(&destination), sizeof destination);
  if (sent == win::SOCKET_ERROR)
    KeepSocketError();
  return sent;
}
