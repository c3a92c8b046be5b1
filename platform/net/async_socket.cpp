#include "platform/net/async_socket.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/win/window.h"

namespace mfc {

// Hands a notification to the socket's handler.
struct SocketNotification {
  static void Dispatch(CAsyncSocket* socket, long event, int error) {
    switch (event) {
      case win::FD_READ:
        socket->OnReceive(error);
        break;
      case win::FD_WRITE:
        socket->OnSend(error);
        break;
      case win::FD_OOB:
        socket->OnOutOfBandData(error);
        break;
      case win::FD_ACCEPT:
        socket->OnAccept(error);
        break;
      case win::FD_CONNECT:
        socket->OnConnect(error);
        break;
      case win::FD_CLOSE:
        socket->OnClose(error);
        break;
    }
  }
};

namespace {

constexpr char kSocketWindowClass[] = "VrnlSocketWindow";

}  // namespace

// The sockets whose notifications one thread delivers. A socket may be closed on another thread,
// so the table has a lock, and each socket keeps the table it is in.
struct SocketRegistry {
  std::mutex mutex;
  std::map<win::SOCKET, CAsyncSocket*> sockets;

  CAsyncSocket* Find(win::SOCKET socket) {
    std::lock_guard lock(mutex);
    auto found = sockets.find(socket);
    return found == sockets.end() ? nullptr : found->second;
  }
};

namespace {

// The sockets of one thread, and the hidden window their notifications go to.
struct ThreadSockets {
  win::HWND window = nullptr;
  std::shared_ptr<SocketRegistry> registry = std::make_shared<SocketRegistry>();
};

thread_local ThreadSockets thread_sockets;

win::LRESULT SocketWindowProc(win::HWND window,
                              win::UINT message,
                              win::WPARAM wparam,
                              win::LPARAM lparam) {
  if (message != WM_SOCKET_NOTIFY)
    return win::DefWindowProc(window, message, wparam, lparam);
  if (CAsyncSocket* socket = thread_sockets.registry->Find(static_cast<win::SOCKET>(wparam)))
    SocketNotification::Dispatch(socket, win::WSAGETSELECTEVENT(lparam),
                                 win::WSAGETSELECTERROR(lparam));
  return 0;
}

win::HWND ThreadWindow() {
  // A window that is gone (destroyed with the machine it was made on) is made again.
  if (thread_sockets.window && win::IsWindow(thread_sockets.window))
    return thread_sockets.window;
  static std::once_flag registered;
  std::call_once(registered, [] {
    win::WNDCLASS window_class{};
    window_class.lpfnWndProc = SocketWindowProc;
    window_class.lpszClassName = kSocketWindowClass;
    win::RegisterClass(&window_class);
  });
  thread_sockets.window = win::CreateWindowEx(0, kSocketWindowClass, "", 0, 0, 0, 0, 0,
                                              win::HWND_MESSAGE, nullptr, nullptr, nullptr);
  return thread_sockets.window;
}

// A dotted address or the computer name of a machine; INADDR_NONE with WSAEINVAL when neither.
win::u_long Resolve(const char* host) {
  win::u_long address = win::inet_addr(host);
  if (address != win::INADDR_NONE)
    return address;
  if (win::hostent* entry = win::gethostbyname(host)) {
    std::memcpy(&address, entry->h_addr_list[0], sizeof address);
    return address;
  }
  win::WSASetLastError(win::WSAEINVAL);
  return win::INADDR_NONE;
}

win::sockaddr_in AddressOf(win::u_long address, win::UINT port) {
  win::sockaddr_in in{};
  in.sin_family = win::AF_INET;
  in.sin_port = win::htons(static_cast<win::u_short>(port));
  in.sin_addr.s_addr = address;
  return in;
}

void Split(const win::sockaddr_in& in, std::string& address, win::UINT& port) {
  address = win::inet_ntoa(in.sin_addr);
  port = win::ntohs(in.sin_port);
}

}  // namespace

bool AfxSocketInit(win::WSADATA* data) {
  win::WSADATA local;
  return win::WSAStartup(win::MAKEWORD(1, 1), data ? data : &local) == 0;
}

CAsyncSocket::CAsyncSocket() = default;

CAsyncSocket::~CAsyncSocket() {
  if (m_hSocket != win::INVALID_SOCKET)
    Close();
}

bool CAsyncSocket::Create(win::UINT port, int type, long events, const char* address) {
  if (!Socket(type, events))
    return false;
  if (Bind(port, address))
    return true;
  const int error = GetLastError();
  Close();
  win::WSASetLastError(error);
  return false;
}

bool CAsyncSocket::Socket(int type, long events) {
  win::SOCKET socket = win::socket(win::AF_INET, type, 0);
  if (socket == win::INVALID_SOCKET)
    return false;
  if (Attach(socket, events))
    return true;
  const int error = GetLastError();
  win::closesocket(socket);
  m_hSocket = win::INVALID_SOCKET;
  win::WSASetLastError(error);
  return false;
}

bool CAsyncSocket::Bind(win::UINT port, const char* address) {
  win::u_long host = win::INADDR_ANY;
  if (address && *address && (host = Resolve(address)) == win::INADDR_NONE)
    return false;
  win::sockaddr_in in = AddressOf(host, port);
  return win::bind(m_hSocket, reinterpret_cast<win::sockaddr*>(&in), sizeof in) == 0;
}

bool CAsyncSocket::Attach(win::SOCKET socket, long events) {
  m_hSocket = socket;
  registry_ = thread_sockets.registry;
  {
    std::lock_guard lock(registry_->mutex);
    registry_->sockets[socket] = this;
  }
  return AsyncSelect(events);
}

win::SOCKET CAsyncSocket::Detach() {
  win::SOCKET socket = m_hSocket;
  if (registry_) {
    std::lock_guard lock(registry_->mutex);
    auto found = registry_->sockets.find(socket);
    if (found != registry_->sockets.end() && found->second == this)
      registry_->sockets.erase(found);
    registry_.reset();
  }
  m_hSocket = win::INVALID_SOCKET;
  return socket;
}

bool CAsyncSocket::AsyncSelect(long events) {
  win::HWND window = ThreadWindow();
  return win::WSAAsyncSelect(m_hSocket, window, WM_SOCKET_NOTIFY, events) == 0;
}

bool CAsyncSocket::Listen(int backlog) {
  return win::listen(m_hSocket, backlog) == 0;
}

bool CAsyncSocket::Accept(CAsyncSocket& connected, win::sockaddr* address, int* length) {
  win::SOCKET socket = win::accept(m_hSocket, address, length);
  if (socket == win::INVALID_SOCKET)
    return false;
  return connected.Attach(socket);
}

bool CAsyncSocket::Connect(const char* host, win::UINT port) {
  if (!host) {
    win::WSASetLastError(win::WSAEINVAL);
    return false;
  }
  win::u_long address = Resolve(host);
  if (address == win::INADDR_NONE)
    return false;
  win::sockaddr_in in = AddressOf(address, port);
  return Connect(reinterpret_cast<win::sockaddr*>(&in), sizeof in);
}

bool CAsyncSocket::Connect(const win::sockaddr* address, int length) {
  return win::connect(m_hSocket, address, length) == 0;
}

int CAsyncSocket::Send(const void* data, int length, int flags) {
  return win::send(m_hSocket, static_cast<const char*>(data), length, flags);
}

int CAsyncSocket::Receive(void* data, int length, int flags) {
  return win::recv(m_hSocket, static_cast<char*>(data), length, flags);
}

int CAsyncSocket::SendTo(const void* data,
                         int length,
                         win::UINT port,
                         const char* host,
                         int flags) {
  win::u_long address = win::INADDR_BROADCAST;
  if (host && (address = Resolve(host)) == win::INADDR_NONE)
    return win::SOCKET_ERROR;
  win::sockaddr_in in = AddressOf(address, port);
  return win::sendto(m_hSocket, static_cast<const char*>(data), length, flags,
                     reinterpret_cast<win::sockaddr*>(&in), sizeof in);
}

int CAsyncSocket::ReceiveFrom(void* data,
                              int length,
                              std::string& address,
                              win::UINT& port,
                              int flags) {
  win::sockaddr_in in{};
  int in_length = sizeof in;
  int got = win::recvfrom(m_hSocket, static_cast<char*>(data), length, flags,
                          reinterpret_cast<win::sockaddr*>(&in), &in_length);
  if (got != win::SOCKET_ERROR)
    Split(in, address, port);
  return got;
}

bool CAsyncSocket::ShutDown(int how) {
  return win::shutdown(m_hSocket, how) == 0;
}

void CAsyncSocket::Close() {
  if (m_hSocket == win::INVALID_SOCKET)
    return;
  win::closesocket(Detach());
}

bool CAsyncSocket::SetSockOpt(int name, const void* value, int length, int level) {
  return win::setsockopt(m_hSocket, level, name, static_cast<const char*>(value), length) == 0;
}

bool CAsyncSocket::GetSockOpt(int name, void* value, int* length, int level) {
  return win::getsockopt(m_hSocket, level, name, static_cast<char*>(value), length) == 0;
}

bool CAsyncSocket::GetPeerName(std::string& address, win::UINT& port) {
  win::sockaddr_in in{};
  int length = sizeof in;
  if (win::getpeername(m_hSocket, reinterpret_cast<win::sockaddr*>(&in), &length) != 0)
    return false;
  Split(in, address, port);
  return true;
}

bool CAsyncSocket::GetSockName(std::string& address, win::UINT& port) {
  win::sockaddr_in in{};
  int length = sizeof in;
  if (win::getsockname(m_hSocket, reinterpret_cast<win::sockaddr*>(&in), &length) != 0)
    return false;
  Split(in, address, port);
  return true;
}

CAsyncSocket* CAsyncSocket::FromHandle(win::SOCKET socket) {
  return thread_sockets.registry->Find(socket);
}

void CAsyncSocket::OnReceive(int) {}
void CAsyncSocket::OnSend(int) {}
void CAsyncSocket::OnOutOfBandData(int) {}
void CAsyncSocket::OnAccept(int) {}
void CAsyncSocket::OnConnect(int) {}
void CAsyncSocket::OnClose(int) {}

}  // namespace mfc
