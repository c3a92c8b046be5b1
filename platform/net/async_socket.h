// MFC's asynchronous socket: a socket whose notifications arrive as calls of its On* members on
// the thread that created (or attached) it, through that thread's message queue. The thread
// must dispatch its messages for them to arrive.
#ifndef PLATFORM_NET_ASYNC_SOCKET_H_
#define PLATFORM_NET_ASYNC_SOCKET_H_

#include <memory>
#include <string>

#include "platform/net/winsock.h"

namespace mfc {

struct SocketRegistry;

// The message that carries a socket notification to the socket window of a thread, and the
// one of a socket that has died.
inline constexpr win::UINT WM_SOCKET_NOTIFY = 0x0373;
inline constexpr win::UINT WM_SOCKET_DEAD = 0x0374;

inline constexpr long kAllSocketEvents =
    win::FD_READ | win::FD_WRITE | win::FD_OOB | win::FD_ACCEPT | win::FD_CONNECT | win::FD_CLOSE;

// Starts Windows Sockets 1.1 for the calling thread; `data` (optional) receives the details.
bool AfxSocketInit(win::WSADATA* data = nullptr);

class CAsyncSocket {
 public:
  CAsyncSocket();
  CAsyncSocket(const CAsyncSocket&) = delete;
  CAsyncSocket& operator=(const CAsyncSocket&) = delete;
  // Closes the socket when it is open.
  virtual ~CAsyncSocket();

  // A socket of `type` with the given notifications, bound to `port` on the machine's address.
  bool Create(win::UINT port = 0,
              int type = win::SOCK_STREAM,
              long events = kAllSocketEvents,
              const char* address = nullptr);
  bool Socket(int type = win::SOCK_STREAM, long events = kAllSocketEvents);
  bool Bind(win::UINT port, const char* address = nullptr);
  bool Attach(win::SOCKET socket, long events = kAllSocketEvents);
  win::SOCKET Detach();
  bool AsyncSelect(long events = kAllSocketEvents);

  bool Listen(int backlog = 5);
  // The connection is attached to `connected` on this thread.
  virtual bool Accept(CAsyncSocket& connected,
                      win::sockaddr* address = nullptr,
                      int* length = nullptr);
  // `host` is a dotted address or a machine's computer name. A pending connection fails with
  // WSAEWOULDBLOCK; its outcome arrives in OnConnect.
  bool Connect(const char* host, win::UINT port);
  bool Connect(const win::sockaddr* address, int length);

  virtual int Send(const void* data, int length, int flags = 0);
  virtual int Receive(void* data, int length, int flags = 0);
  // With no host the datagram is broadcast.
  int SendTo(const void* data,
             int length,
             win::UINT port,
             const char* host = nullptr,
             int flags = 0);
  int ReceiveFrom(void* data, int length, std::string& address, win::UINT& port, int flags = 0);
  bool ShutDown(int how = win::SD_SEND);
  virtual void Close();

  bool SetSockOpt(int name, const void* value, int length, int level = win::SOL_SOCKET);
  bool GetSockOpt(int name, void* value, int* length, int level = win::SOL_SOCKET);
  bool GetPeerName(std::string& address, win::UINT& port);
  bool GetSockName(std::string& address, win::UINT& port);

  static int GetLastError() { return win::WSAGetLastError(); }
  // The socket of the calling thread with that handle, or null.
  static CAsyncSocket* FromHandle(win::SOCKET socket);

  operator win::SOCKET() const { return m_hSocket; }

  win::SOCKET m_hSocket = win::INVALID_SOCKET;

 protected:
  virtual void OnReceive(int error);
  virtual void OnSend(int error);
  virtual void OnOutOfBandData(int error);
  virtual void OnAccept(int error);
  virtual void OnConnect(int error);
  virtual void OnClose(int error);

 private:
  friend struct SocketNotification;
  // The table of the thread that delivers this socket's notifications.
  std::shared_ptr<SocketRegistry> registry_;
};

}  // namespace mfc

#endif  // PLATFORM_NET_ASYNC_SOCKET_H_
