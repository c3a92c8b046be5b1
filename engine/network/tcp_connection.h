// A connection over one TCP stream: an asynchronous socket joined with a Connection. Blocks
// travel back to back; the receiver cuts the stream by each header's size word into an 8192-byte
// buffer and routes every complete block. Notifications run on the thread that created (or
// accepted) the socket, which must dispatch its messages.
#ifndef ENGINE_NETWORK_TCP_CONNECTION_H_
#define ENGINE_NETWORK_TCP_CONNECTION_H_

#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/network/connection.h"
#include "engine/network/owned_event.h"
#include "platform/net/async_socket.h"

class TcpConnection : public mfc::CAsyncSocket, public Connection {
 public:
  static constexpr std::int32_t kBufferSize = 8192;
  // Every block holds at least this many bytes, so this many always hold a whole header.
  static constexpr std::int32_t kLeastHeaderBytes = 35;

  TcpConnection();
  // Closes a connection that is still connected.
  ~TcpConnection() override;

  // Marks the connection connected; the socket side does the real opening.
  bool Open();
  // Marks the connection closed (so no protocol hears of it), sets the closed event and closes
  // the socket.
  bool Close(ICallBack* callback) override;
  // Closing the socket closes the connection the same way.
  void Close() override { Close(nullptr); }
  // Sends the whole block, waiting while the socket is full; false when the connection closes.
  bool WriteData(const std::uint8_t* data, std::int32_t length) override;
  std::int32_t GetMaximumBlockSize() const override { return kBufferSize; }

  // The code of the last failed open or of the last socket notification.
  int GetSocketError() const { return socket_error_; }
  // The peer's dotted address; empty when the socket has none.
  std::string GetPeerAddress();
  // Shuts the socket down both ways: its close notification then ends the connection. Called
  // from the peer watch's thread; a close at the same moment on another thread waits for it, and
  // a socket closed first is left alone.
  void Abort() override;

 protected:
  void OnReceive(int error) override;
  void OnSend(int error) override;
  void OnClose(int error) override;

  void SetSocketError(int error) { socket_error_ = error; }
  // Sets SO_KEEPALIVE; logs `failure` when it cannot.
  void KeepAlive(const char* failure);
  // Sets TCP_NODELAY on the socket.
  void SendWithoutDelay();

 private:
  // Receives at `read` and cuts every complete block from `command`; the bytes left over.
  std::int32_t ReadData(std::uint8_t* read, std::uint8_t* command, std::int32_t buffered);
  void OnReceiveCommandBuffer(std::uint8_t* command, std::int32_t length);
  // The peer sent a size word no block can have: the stream cannot be cut any further.
  void DropMalformedStream();
  // Waits up to 10 ms for the socket to take bytes again while the thread's messages flow; a
  // close notification is held back. False when the connection closed meanwhile.
  bool WaitUntilWritable();

  std::int32_t left_over_ = 0;
  int socket_error_ = 0;
  std::unique_ptr<std::uint8_t[]> peek_buffer_;
  std::uint8_t* current_read_ = nullptr;
  std::uint8_t* current_command_ = nullptr;
  bool malformed_ = false;
  bool receiving_ = false;
  bool receive_again_ = false;
  // The last receive filled the room it was given: more bytes are likely waiting, and are read
  // at once rather than on the next notification.
  bool filled_ = false;
  OwnedEvent send_ready_;
  OwnedEvent closed_;
  // Held while the socket is closed and while Abort shuts it down.
  std::mutex socket_mutex_;
};

// The asking side's connection: opened towards an address and port; the outcome arrives in
// OnConnect, which signals the caller's event.
class TcpClientConnection : public TcpConnection {
 public:
  // The socket must exist (Create). False when the connect fails at once; the error is kept.
  virtual bool Open(const char* address, win::UINT port, win::HANDLE completion);

 protected:
  void OnConnect(int error) override;

 private:
  win::HANDLE completion_ = nullptr;
};

// The serving side's connection, into which a listener accepts one client.
class TcpServerConnection : public TcpConnection {
 public:
  // Marks the accepted connection connected and signals `completion`.
  virtual void Open(win::HANDLE completion);

 private:
  win::HANDLE completion_ = nullptr;
};

#endif  // ENGINE_NETWORK_TCP_CONNECTION_H_
