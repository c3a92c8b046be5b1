// ClientConnectionProcess: the outgoing connection of a Real-Time destination to its source,
// made with this machine's name, network version and Windows version. The machine the connect
// answers with goes to the caller's slot: with its connection when the source accepted, else
// with the reason it did not.
#ifndef ENGINE_REQUEST_MIGRATION_CLIENT_CONNECTION_PROCESS_H_
#define ENGINE_REQUEST_MIGRATION_CLIENT_CONNECTION_PROCESS_H_

#include <string>

#include "engine/network/machine.h"
#include "shared/process/exec_status_process.h"

class ParameterErrorInfo;

class ClientConnectionProcess : public ExecStatusProcess {
 public:
  // `password` in clear text; empty sends none.
  ClientConnectionProcess(const StatusPtr& status,
                          MachinePtr& machine,
                          std::string address,
                          std::string password);
  ~ClientConnectionProcess() override;

  // Takes the network version from the options and starts the sockets of this thread; false when
  // the network cannot broadcast on its UDP port (no usable network).
  bool Initialize() override;
  // Connects, keeping this thread's messages flowing; succeeded when the connection stands.
  bool Execute() override;
  void Finish() override;

  // The Windows Sockets error that kept the network from being used; 0 when none.
  int GetSocketError() const { return socket_error_; }

 private:
  MachinePtr& machine_;
  std::string address_;
  std::string password_;
  int socket_error_ = 0;
};

// How a connection that did not stand is reported to a client: an incorrect password as the
// system error 1323, a missing one as 86, anything else as "SocketError" with the connection's
// result, or with `socket_error` (else 3, the connection lost) when there is no machine or result.
ParameterErrorInfo RefusedConnectionError(const Machine* machine, int socket_error);

#endif  // ENGINE_REQUEST_MIGRATION_CLIENT_CONNECTION_PROCESS_H_
