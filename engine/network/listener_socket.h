// The serving side's listening socket, which accepts exactly one client into a TcpServerConnection
// and then stops listening; and the thread that can host such a socket on a message loop of its
// own.
#ifndef ENGINE_NETWORK_LISTENER_SOCKET_H_
#define ENGINE_NETWORK_LISTENER_SOCKET_H_

#include <memory>

#include "platform/net/async_socket.h"
#include "platform/win/win_thread.h"

class TcpServerConnection;

// A socket whose work starts on the thread that owns it.
class ThreadedSocket : public mfc::CAsyncSocket {
 public:
  virtual int Start(win::HANDLE argument) = 0;
};

class ListenerSocket : public ThreadedSocket {
 public:
  // Accepts into `connection` (not owned) on `port`.
  ListenerSocket(TcpServerConnection* connection, win::UINT port);

  // Creates the socket on every local address and listens with a backlog of 5; the result of
  // listen. `completion` is signalled once a client was accepted and its connection opened.
  int Listen(win::HANDLE completion);
  int Start(win::HANDLE argument) override { return Listen(argument); }

 protected:
  void OnAccept(int error) override;

 private:
  TcpServerConnection* connection_;
  const win::UINT port_;
  win::HANDLE completion_ = nullptr;
};

// Runs a ThreadedSocket (owned) on a thread with a message loop; WM_DESTROY ends the loop.
class SocketThread : public mfc::CWinThread {
 public:
  SocketThread(std::unique_ptr<ThreadedSocket> socket, win::HANDLE argument);

  // Starts Windows Sockets for the thread (a box with text 9808 and the end of the thread when
  // they cannot start), then the socket's work.
  win::BOOL InitInstance() override;
  win::BOOL PreTranslateMessage(win::MSG* msg) override;

 private:
  std::unique_ptr<ThreadedSocket> socket_;
  win::HANDLE argument_;
};

#endif  // ENGINE_NETWORK_LISTENER_SOCKET_H_
