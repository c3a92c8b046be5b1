#include "platform/net/async_notifier.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "platform/net/host_socket.h"
#include "platform/net/socket_errors.h"
#include "platform/net/socket_object.h"
#include "platform/win/message.h"

namespace win::net {
namespace {

class Notifier {
 public:
  Notifier() : wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    std::thread([this] { Run(); }).detach();
  }

  void Wake() {
    std::uint64_t one = 1;
    (void)!::write(wake_fd_, &one, sizeof one);
  }

 private:
  struct Watched {
    SOCKET handle;
    SocketPtr socket;
  };

  static short InterestOf(SocketObject& s) {
    if (s.IsClosed())
      return 0;
    if (s.connect_pending)
      return POLLOUT;
    if (s.listening)
      return (s.armed & FD_ACCEPT) ? POLLIN : 0;
    // A stream socket that is neither listening nor connected has nothing to tell yet.
    if (s.type == SOCK_STREAM && !s.connected)
      return 0;
    short interest = 0;
    if (s.armed & FD_READ)
      interest |= POLLIN | POLLRDHUP;
    else if ((s.armed & FD_CLOSE) && s.type == SOCK_STREAM && !(s.events & FD_READ))
      interest |= POLLRDHUP;
    if ((s.armed & FD_WRITE) && s.write_wanted)
      interest |= POLLOUT;
    return interest;
  }

  static void Post(SOCKET handle, SocketObject& s, long event, int error) {
    if (s.IsClosed())
      return;
    win::PostMessage(s.window, s.message, handle, WSAMAKESELECTREPLY(event, error));
  }

  static void PostWritable(SOCKET handle, SocketObject& s) {
    if ((s.armed & FD_WRITE) && s.write_wanted) {
      s.write_wanted = false;
      Post(handle, s, FD_WRITE, 0);
    }
  }

  static void Handle(SOCKET handle, SocketObject& s, short revents) {
    std::lock_guard lock(s.mutex);
    if (s.IsClosed() || s.events == 0)
      return;
    if (s.connect_pending) {
      const int error = host::PendingError(s.fd);
      s.connect_pending = false;
      if (s.armed & FD_CONNECT)
        Post(handle, s, FD_CONNECT, WsaErrorOf(error));
      if (error != 0) {
        s.armed = 0;
        return;
      }
      s.connected = true;
      s.write_wanted = true;
      PostWritable(handle, s);
      return;
    }
    if (s.listening) {
      s.armed &= ~FD_ACCEPT;
      Post(handle, s, FD_ACCEPT, 0);
      return;
    }
    if (revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)) {
      if (s.type == SOCK_DGRAM) {
        if (s.armed & FD_READ) {
          s.armed &= ~FD_READ;
          Post(handle, s, FD_READ, 0);
        }
      } else {
        HandleStreamInput(handle, s, revents);
      }
    }
    if (revents & POLLOUT)
      PostWritable(handle, s);
  }

  // Data waiting is FD_READ; the end of the stream, once every byte has been read, FD_CLOSE.
  static void HandleStreamInput(SOCKET handle, SocketObject& s, short revents) {
    ssize_t peeked = (s.armed & FD_READ) ? host::PeekByte(s.fd) : 0;
    if (peeked > 0) {
      s.armed &= ~FD_READ;
      Post(handle, s, FD_READ, 0);
      return;
    }
    if (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return;
    if (peeked == 0 && !(revents & (POLLRDHUP | POLLHUP | POLLERR | POLLIN)))
      return;
    const int error = WsaErrorOf(peeked < 0 ? errno : host::PendingError(s.fd));
    const bool notify = (s.armed & FD_CLOSE) != 0;
    s.armed = 0;
    if (notify)
      Post(handle, s, FD_CLOSE, error);
  }

  void Run() {
    std::vector<Watched> watched;
    std::vector<pollfd> fds;
    for (;;) {
      watched.clear();
      fds.assign(1, pollfd{wake_fd_, POLLIN, 0});
      for (auto& [handle, socket] : AsyncSockets()) {
        short interest;
        {
          std::lock_guard lock(socket->mutex);
          interest = InterestOf(*socket);
        }
        if (interest == 0)
          continue;
        watched.push_back({handle, std::move(socket)});
        fds.push_back({watched.back().socket->fd, interest, 0});
      }
      int ready = ::poll(fds.data(), fds.size(), -1);
      if (ready < 0)
        continue;
      if (fds[0].revents) {
        std::uint64_t count;
        (void)!::read(wake_fd_, &count, sizeof count);
      }
      for (std::size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].revents)
          Handle(watched[i - 1].handle, *watched[i - 1].socket, fds[i].revents);
      }
    }
  }

  const int wake_fd_;
};

Notifier& TheNotifier() {
  // Lives to the end of the process: its thread may be inside poll at exit.
  static Notifier* notifier = new Notifier;
  return *notifier;
}

}  // namespace

void WakeNotifier() {
  TheNotifier().Wake();
}

}  // namespace win::net
