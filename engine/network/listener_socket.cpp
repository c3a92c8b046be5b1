/*
 * Listens on a TCP port and accepts a client straight into a connection object the caller
 * supplied, then closes the listening socket even when the accept failed. A socket thread starts
 * its socket from InitInstance, so that the socket's notifications arrive through that thread's
 * message loop.
 */
#include "engine/network/listener_socket.h"

#include "engine/network/network_globals.h"
#include "engine/network/network_strings.h"
#include "engine/network/tcp_connection.h"
#include "platform/win/message.h"
#include "shared/ui/quor_message_box.h"

ListenerSocket::ListenerSocket(TcpServerConnection* connection, win::UINT port)
    : connection_(connection), port_(port) {}

int ListenerSocket::Listen(win::HANDLE completion) {
  completion_ = completion;
  if (!Create(port_, win::SOCK_STREAM, mfc::kAllSocketEvents))
    return 0;
  return CAsyncSocket::Listen(5) ? 1 : 0;
}

void ListenerSocket::OnAccept(int) {
  if (Accept(*connection_))
    connection_->Open(completion_);
  Close();
}

SocketThread::SocketThread(std::unique_ptr<ThreadedSocket> socket, win::HANDLE argument)
    : socket_(std::move(socket)), argument_(argument) {}

win::BOOL SocketThread::InitInstance() {
  if (!InitializeSockets()) {
    QuorMessageBox box(LoadNetworkString(kSocketsInitializationFailedString), win::MB_OK);
    // Returning false ends the thread before its message loop runs, so the socket is not started.
    return win::FALSE;
  }
  socket_->Start(argument_);
  return win::TRUE;
}

win::BOOL SocketThread::PreTranslateMessage(win::MSG* msg) {
  if (msg->message == win::WM_DESTROY) {
    win::PostQuitMessage(0);
    return win::TRUE;
  }
  return CWinThread::PreTranslateMessage(msg);
}
