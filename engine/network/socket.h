// A thin layer over a Windows Sockets datagram socket, with a cancel event and the worker threads
// the socket started. The discovery sockets of the engine and of the machine locator build on it.
#ifndef ENGINE_NETWORK_SOCKET_H_
#define ENGINE_NETWORK_SOCKET_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/network/owned_event.h"
#include "platform/net/winsock.h"

class JoinableThread;

class Socket {
 public:
  Socket();
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  // Waits for the socket's threads (not for the calling one).
  virtual ~Socket();

  virtual bool Open() = 0;
  virtual bool Close() = 0;
  virtual bool IsOpen() const { return socket_.load() != 0; }
  virtual bool IsCancelled();
  virtual void Start(win::HANDLE operation) = 0;
  // Signals the cancel event and waits for every thread the socket started, except the calling
  // one: a thread of the socket that cancels it goes on to its end by itself.
  virtual void CancelExecution();
  virtual void SetCancelled(bool cancelled);
  // Binds to `port` on the dotted `address`, any address when none; 0 or SOCKET_ERROR.
  virtual int Bind(int port, const std::optional<std::string>& address);
  // Sends to `port` of `host` (a dotted address or a machine name), the limited broadcast address
  // when none. The bytes sent or SOCKET_ERROR; a host that does not resolve gives WSAEINVAL.
  virtual int SendTo(const void* data,
                     int length,
                     int port,
                     const std::optional<std::string>& host,
                     int flags);

  std::uint32_t GetLastError() const { return last_error_.load(); }
  win::HANDLE GetCancelEvent() const { return cancel_event_.Get(); }

 protected:
  win::SOCKET GetSocket() const { return socket_.load(); }
  // Creates a datagram socket with broadcasting switched on; false (error kept) when it fails.
  bool CreateBroadcastSocket();
  // Creates a broadcast socket bound with address reuse to any address and `port` (the engine's
  // discovery and the machine locator listen on the same port); false (error kept, socket closed)
  // when any step fails.
  bool OpenBoundBroadcastSocket(int port);
  // Runs `send` until the cancel event is set, waiting `interval()` ms on that event between two
  // runs, so that a cancel ends the wait at once.
  void RepeatUntilCancelled(const std::function<void()>& send,
                            const std::function<int()>& interval);
  // Closes the socket once, whichever thread asks first; false (error kept) when it fails.
  bool CloseSocket();
  // Keeps WSAGetLastError as the last error.
  void KeepSocketError();
  // Starts a worker thread and adds it to the thread list.
  void StartThread(std::function<void()> body);
  // Waits for every listed thread but the calling one and empties the list.
  void JoinThreads();

 private:
  std::atomic<win::SOCKET> socket_{0};
  bool cancelled_ = false;
  std::atomic<std::uint32_t> last_error_{0};
  std::mutex mutex_;
  std::mutex threads_mutex_;
  std::vector<std::shared_ptr<JoinableThread>> threads_;
  OwnedEvent cancel_event_{true};
};

#endif  // ENGINE_NETWORK_SOCKET_H_
