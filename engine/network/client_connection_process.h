// ClientConnectionProcess: the outgoing connection to a machine that waits for one (a Real-Time
// destination's to its source, the remote installer's to the machine it installs on), made with
// this machine's name, network version and Windows version. The machine the connect
// answers with goes to the caller's slot: with its connection when the other side accepted, else
// with the reason it did not.
#ifndef ENGINE_NETWORK_CLIENT_CONNECTION_PROCESS_H_
#define ENGINE_NETWORK_CLIENT_CONNECTION_PROCESS_H_

#include <string>

#include "engine/network/machine.h"
#include "shared/process/exec_status_process.h"

class ClientConnectionProcess : public ExecStatusProcess {
 public:
  // `password` in clear text; empty sends none.
  ClientConnectionProcess(const StatusPtr& status,
                          MachinePtr& machine,
                          std::string address,
                          std::string password);
  ~ClientConnectionProcess() override;

  // Takes the network version from the options (when there are any) and starts the sockets of this
  // thread; false when the network cannot broadcast on its UDP port (no usable network).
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

#endif  // ENGINE_NETWORK_CLIENT_CONNECTION_PROCESS_H_
