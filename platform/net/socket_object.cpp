/*
 * Keeps the process-wide handle table and lets a close interrupt blocked threads. The table hands
 * out shared pointers, so a thread that has found a socket can go on using it after RemoveSocket,
 * and the destructor closes the descriptor when the last pointer goes. MarkClosed reaches waiting
 * threads through an eventfd that WaitReady polls beside the socket.
 */
#include "platform/net/socket_object.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "platform/net/socket_errors.h"

namespace win::net {
namespace {

struct Table {
  std::mutex mutex;
  std::map<SOCKET, SocketPtr> sockets;
  // Handles are never reused, so a stale handle can never reach a newer socket.
  SOCKET next = 0x100;
};

// The table is never deleted, so threads still running at process exit can use it.
Table& TheTable() {
  static Table* table = new Table;
  return *table;
}

}  // namespace

SocketObject::SocketObject(int descriptor, int socket_type)
    : fd(descriptor), type(socket_type), wake_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SocketObject::~SocketObject() {
  ::close(fd);
  if (wake_fd >= 0)
    ::close(wake_fd);
}

bool SocketObject::WaitReady(short poll_events) {
  pollfd fds[2] = {{fd, poll_events, 0}, {wake_fd, POLLIN, 0}};
  for (;;) {
    if (IsClosed()) {
      SetSocketError(WSAEINTR);
      return false;
    }
    int ready = ::poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready < 0) {
      SetSocketErrorFromErrno();
      return false;
    }
    // A close wins over readiness when both show up in the same poll.
    if (IsClosed() || fds[1].revents) {
      SetSocketError(WSAEINTR);
      return false;
    }
    // poll also reports errors and hang-ups that were not asked for, so true can mean that the
    // next socket call will fail.
    if (fds[0].revents)
      return true;
  }
}

void SocketObject::MarkClosed() {
  // The flag is set before the write, so a woken thread finds it. Nobody reads the eventfd, so it
  // stays readable and also stops a thread that checked the flag just before the close and polls
  // just after it.
  closed.store(true);
  std::uint64_t one = 1;
  if (wake_fd >= 0)
    (void)!::write(wake_fd, &one, sizeof one);
}

SocketPtr FindSocket(SOCKET s) {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  auto found = table.sockets.find(s);
  if (found == table.sockets.end()) {
    SetSocketError(WSAENOTSOCK);
    return nullptr;
  }
  return found->second;
}

SOCKET AddSocket(SocketPtr socket) {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  SOCKET handle = table.next;
  // Handles run 0x100, 0x104, 0x108 and so on.
  table.next += 4;
  table.sockets.emplace(handle, std::move(socket));
  return handle;
}

SocketPtr RemoveSocket(SOCKET s) {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  auto found = table.sockets.find(s);
  if (found == table.sockets.end())
    return nullptr;
  // The reference moves to the caller, so the destructor cannot run under the table lock.
  SocketPtr socket = std::move(found->second);
  table.sockets.erase(found);
  return socket;
}

std::vector<std::pair<SOCKET, SocketPtr>> AsyncSockets() {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  std::vector<std::pair<SOCKET, SocketPtr>> result;
  for (const auto& [handle, socket] : table.sockets) {
    // The table lock is taken before the socket's. Code holding a socket's mutex must not call
    // into the table, or the two could deadlock.
    std::lock_guard socket_lock(socket->mutex);
    if (socket->events != 0)
      result.emplace_back(handle, socket);
  }
  return result;
}

}  // namespace win::net
