// ServerConnectionProcess: the source side of a Real-Time migration. It makes the server
// executor, listens for a destination, attaches each accepted destination to the executor and
// goes back to listening when the destination goes; it ends only when its status is cancelled.
// A message-only window on the process's thread receives the network's connection results and
// disconnections, and a small state machine decides what each of them does.
#ifndef ENGINE_EXECUTOR_SERVER_CONNECTION_PROCESS_H_
#define ENGINE_EXECUTOR_SERVER_CONNECTION_PROCESS_H_

#include <memory>
#include <string>
#include <vector>

#include "engine/network/machine.h"
#include "shared/memory/exclusive_access.h"
#include "shared/process/exec_status_process.h"
#include "shared/process/process_interfaces.h"
#include "shared/process/state_manager.h"

class ServerExecutorThread;
class WaitForConnectionProcess;

class ServerConnectionProcess : public ExecStatusProcess {
 public:
  // The messages of the process's window.
  static constexpr win::UINT kStartMessage = 6;
  static constexpr win::UINT kConnectionResultMessage = 1445;
  static constexpr win::UINT kDisconnectedMessage = 1446;

  using StateManager = TStateManager<VirtualExclusiveAccess<CriticalSection>, IState>;

  // With `owns_executor` the process deletes its executor when it finishes; otherwise the engine
  // keeps it as its current executor.
  ServerConnectionProcess(const StatusPtr& status, bool owns_executor);
  ~ServerConnectionProcess() override;

  // Reads the network version and makes the server executor; false when it cannot be made.
  bool Initialize() override;
  // Listens on this thread until the status is cancelled.
  bool Execute() override;
  // Leaves the current state (detaching a connected destination), closes the window and the
  // listener and empties the connection password.
  void Finish() override;

  ServerExecutorThread* GetExecutorThread() const { return executor_; }
  // Listens afresh.
  bool Listen();

  // The status text of a connected destination: the connected text, the destination's name
  // when it has one, and its address in parentheses.
  static std::string ConnectedText(const std::string& name, const std::string& address);

 private:
  class IConnectionState;
  class InitialState;
  class IdleState;
  class ConnectedState;
  class AbortedState;
  class ServerWindow;

  bool owns_executor_;
  ServerExecutorThread* executor_ = nullptr;
  std::unique_ptr<ServerWindow> window_;
  std::unique_ptr<InitialState> initial_state_;
  std::unique_ptr<IdleState> idle_state_;
  std::unique_ptr<ConnectedState> connected_state_;
  std::unique_ptr<AbortedState> aborted_state_;
  StateManager state_manager_;
  bool started_ = false;
};

#endif  // ENGINE_EXECUTOR_SERVER_CONNECTION_PROCESS_H_
