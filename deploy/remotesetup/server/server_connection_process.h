// The waiting side of a remote installation: listens on the installer's port, takes one client,
// offers it ServerReady, and when the client has read it runs the installation on the
// connection; then closes the connection and ends. A message-only window on the process's thread
// receives the connection result (1124), the disconnection (1125) and the ServerReady notice
// (1126), and a small state machine (initial, idle, connected) decides what they do.
#ifndef DEPLOY_REMOTESETUP_SERVER_SERVER_CONNECTION_PROCESS_H_
#define DEPLOY_REMOTESETUP_SERVER_SERVER_CONNECTION_PROCESS_H_

#include <memory>
#include <string>

#include "shared/memory/exclusive_access.h"
#include "shared/process/exec_status_process.h"
#include "shared/process/process_interfaces.h"
#include "shared/process/state_manager.h"

class InformationCallback;

namespace remotesetup {

class ServerConnectionProcess : public ExecStatusProcess {
 public:
  static constexpr win::UINT kStartMessage = 6;
  static constexpr win::UINT kCloseMessage = 16;
  static constexpr win::UINT kConnectionResultMessage = 1124;
  static constexpr win::UINT kDisconnectedMessage = 1125;
  static constexpr win::UINT kServerReadyMessage = 1126;

  using StateManager = TStateManager<VirtualExclusiveAccess<CriticalSection>, IState>;

  // The files of the installation land below `receive_folder`.
  ServerConnectionProcess(InformationCallback* callback,
                          const StatusPtr& status,
                          std::string receive_folder);
  ~ServerConnectionProcess() override;

  bool Initialize() override;
  // Reports waiting, listens, and keeps this thread's messages flowing until the status is
  // cancelled (after the installation, a disconnection or a cancel).
  bool Execute() override;
  // Ends the current state (leaving the connected state reports finished with the status's
  // error) and destroys the window.
  void Finish() override;

 private:
  class ConnectionState;
  class InitialState;
  class IdleState;
  class ConnectedState;
  class ServerWindow;

  void ReportState(win::LONG state, win::LONG error);

  InformationCallback* callback_;
  std::string receive_folder_;
  std::unique_ptr<ServerWindow> window_;
  std::unique_ptr<InitialState> initial_state_;
  std::unique_ptr<IdleState> idle_state_;
  std::unique_ptr<ConnectedState> connected_state_;
  StateManager state_manager_;
  bool started_ = false;
};

}  // namespace remotesetup

#endif  // DEPLOY_REMOTESETUP_SERVER_SERVER_CONNECTION_PROCESS_H_
