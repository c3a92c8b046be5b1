/*
 * Runs the listening side of a connection as a small state machine on one thread. Initialize()
 * makes the executor; Execute() creates the window, enters the initial state and sends it the
 * start message, which leads to the idle state and so to listening. A connection result takes the
 * idle state to the connected one, and a disconnection takes it back, which listens again.
 * Execute() then stays in WaitForCancel() until the status is cancelled, and Finish() takes
 * everything down. The states reach the executor and the window through the process, so both must
 * outlive the state in force.
 */
#include "engine/executor/server_connection_process.h"

#include <string>

#include "engine/executor/create_executor_thread_process.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/executor/server_executor_thread.h"
#include "engine/executor/update_executor_thread_process.h"
#include "engine/network/listening_window.h"
#include "engine/network/network_command.h"
#include "engine/network/network_globals.h"
#include "engine/network/network_processes.h"
#include "engine/network/network_strings.h"
#include "engine/request/options_manager.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/storage/storage.h"
#include "shared/crypto/encrypted_data.h"
#include "shared/logs/log_manager.h"
#include "shared/process/auto_run_process.h"
#include "shared/process/status_signal.h"

namespace {

// Finish() hands this straight to the current state; the window's own dispatch does not pass it
// on.
constexpr win::UINT kCloseMessage = 16;  // WM_CLOSE
constexpr win::UINT kWaitingText = 9813;
constexpr win::UINT kConnectedText = 9815;
constexpr win::UINT kAbortedText = 9816;
constexpr char kWindowClass[] = "VrnlServerWindow";

// Does nothing when no log manager exists.
void CloseEngineLogs() {
  if (LogManager* logs = LogManager::GetInstance())
    logs->CloseLogs();
}

}  // namespace

// The base of the four states: each knows the process and clears the status text on entry.
class ServerConnectionProcess::IConnectionState : public IState {
 public:
  explicit IConnectionState(ServerConnectionProcess& process) : process_(process) {}
  void OnEnter() override { process_.GetStatus()->SetStatusText(std::string()); }

 protected:
  ServerConnectionProcess& process_;
};

class ServerConnectionProcess::InitialState : public IConnectionState {
 public:
  using IConnectionState::IConnectionState;
  std::int32_t OnMessage(win::UINT message, win::WPARAM, win::LPARAM) override;
};

class ServerConnectionProcess::IdleState : public IConnectionState {
 public:
  using IConnectionState::IConnectionState;
  // Runs at the first start and after every disconnection, so the trees and the multi-user setting
  // of one destination do not carry over to the next.
  void OnEnter() override {
    IConnectionState::OnEnter();
    CloseEngineLogs();
    if (ServerExecutorThread* executor = process_.executor_) {
      executor->GetSettingsTreeManager().ClearTrees();
      executor->SetMultiUser(false);
    }
    process_.GetStatus()->SetStatusText(kWaitingText);
    // Comes last, when the executor is already reset, so a new destination cannot meet leftovers
    // of the previous one.
    process_.Listen();
  }
  std::int32_t OnMessage(win::UINT message, win::WPARAM, win::LPARAM lparam) override;
};

class ServerConnectionProcess::ConnectedState : public IConnectionState {
 public:
  using IConnectionState::IConnectionState;
  // Must be called before the state is entered, since OnEnter() attaches this machine to the
  // executor.
  void SetMachine(const MachinePtr& machine) { machine_ = machine; }

  // Attaches the machine, creates the storage if there is one, and only then marks the executor
  // connected, because SetConnected(true) also tells the connection that the server thread is
  // ready.
  void OnEnter() override {
    IConnectionState::OnEnter();
    ServerExecutorThread& executor = *process_.executor_;
    UpdateServerExecutorThreadProcess(executor, machine_).Execute();
    if (Storage* storage = executor.GetStorage())
      storage->Create();
    process_.GetStatus()->SetStatusText(
        ConnectedText(machine_ ? machine_->GetName() : std::string(),
                      machine_ ? machine_->GetAddress() : std::string()));
    executor.SetConnected(true);
  }
  // Any other message gets 0. For a connection result this means refused, which is how a second
  // destination is turned away while one is attached.
  std::int32_t OnMessage(win::UINT message, win::WPARAM, win::LPARAM) override {
    if (message == kDisconnectedMessage)
      process_.state_manager_.SetState(process_.idle_state_.get());
    return 0;
  }
  // Undoes OnEnter(): updating the executor without a machine detaches it. It needs a live
  // executor, so the state has to be left before Finish() deletes that.
  void OnExit() override {
    ServerExecutorThread& executor = *process_.executor_;
    UpdateServerExecutorThreadProcess(executor).Execute();
    machine_ = MachinePtr();
    executor.SetConnected(false);
  }

 private:
  MachinePtr machine_;
};

class ServerConnectionProcess::AbortedState : public IConnectionState {
 public:
  using IConnectionState::IConnectionState;
  void OnEnter() override {
    IConnectionState::OnEnter();
    process_.GetStatus()->SetStatusText(kAbortedText);
    CloseEngineLogs();
  }
};

std::int32_t ServerConnectionProcess::InitialState::OnMessage(win::UINT message,
                                                              win::WPARAM,
                                                              win::LPARAM) {
  if (message == kStartMessage)
    process_.state_manager_.SetState(process_.idle_state_.get());
  return 0;
}

// Returns 1 when the message is accepted. For a connection result the window reads 0 as a refusal
// and turns the machine away.
std::int32_t ServerConnectionProcess::IdleState::OnMessage(win::UINT message,
                                                           win::WPARAM,
                                                           win::LPARAM lparam) {
  if (message == kCloseMessage)
    return 1;
  if (message == kConnectionResultMessage && lparam != 0) {
    // The parameter carries a bare Machine address; the connected state makes its own MachinePtr
    // from it while the window's handler still holds one.
    process_.connected_state_->SetMachine(reinterpret_cast<Machine*>(lparam));
    process_.state_manager_.SetState(process_.connected_state_.get());
    return 1;
  }
  return 0;
}

// The message-only window of the process's thread: connection results and disconnections arrive
// here as posted messages and go to the current state.
class ServerConnectionProcess::ServerWindow {
 public:
  explicit ServerWindow(StateManager& states)
      : states_(states),
        listener_(kWindowClass,
                  kConnectionResultMessage,
                  [this](win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
                    return OnMessage(message, wparam, lparam);
                  }) {}

  bool CreateHidden() { return listener_.Create(); }
  bool Listen() { return listener_.Listen(); }
  bool StopListening() {
    listener_.StopListening();
    return true;
  }

  // Keeps this thread's messages flowing until the status is cancelled.
  void WaitForCancel(const StatusPtr& status) {
    StatusSignal(status, false, StatusSignal::WaitMode::kUntilCancelled).Wait();
    StopListening();
  }

 private:
  win::LRESULT OnMessage(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
    if (message == kConnectionResultMessage)
      return OnConnectionResult(wparam, lparam);
    // A disconnection that arrives when no state is set is dropped.
    if (message == kDisconnectedMessage) {
      if (IState* state = states_.GetState())
        return state->OnMessage(message, wparam, lparam);
    }
    return 0;
  }

  // Takes the connection from the listener, offers it to the current state and, if accepted,
  // arranges the disconnect message that later ends the connected state. A result without a
  // machine is ignored and listening goes on.
  win::LRESULT OnConnectionResult(win::WPARAM wparam, win::LPARAM lparam) {
    MachinePtr machine = listener_.TakeConnection(lparam);
    if (!machine)
      return 0;
    IState* state = states_.GetState();
    if (!state || state->OnMessage(kConnectionResultMessage, wparam,
                                   reinterpret_cast<win::LPARAM>(machine.get())) == 0) {
      // Nobody takes a second destination.
      listener_.TurnAway(machine);
      return 0;
    }
    // Registered after the state has changed, so the disconnect message finds the connected state,
    // the one that acts on it.
    NotifyOnDisconnectProcess notify(machine,
                                     NetworkCommand(listener_.GetHandle(), kDisconnectedMessage));
    AutoRunProcess run(notify);
    // One destination at a time: listening resumes when the idle state is entered again.
    StopListening();
    return 0;
  }

  StateManager& states_;
  ListeningWindow listener_;
};

// For name A and address B this gives the loaded text followed by " A (B)"; without a name it is
// followed by " (B)". The parentheses stay even when the address is empty.
std::string ServerConnectionProcess::ConnectedText(const std::string& name,
                                                   const std::string& address) {
  std::string text = LoadNetworkString(kConnectedText);
  if (!name.empty())
    text += " " + name;
  return text + " (" + address + ")";
}

ServerConnectionProcess::ServerConnectionProcess(const StatusPtr& status, bool owns_executor)
    : ExecStatusProcess(4, status),
      owns_executor_(owns_executor),
      initial_state_(std::make_unique<InitialState>(*this)),
      idle_state_(std::make_unique<IdleState>(*this)),
      connected_state_(std::make_unique<ConnectedState>(*this)),
      aborted_state_(std::make_unique<AbortedState>(*this)) {}

// Finishes a process that was started but not finished. The qualified call fixes the version that
// runs, as a destructor does not dispatch to a derived class anyway.
ServerConnectionProcess::~ServerConnectionProcess() {
  if (started_)
    ServerConnectionProcess::Finish();
}

bool ServerConnectionProcess::Initialize() {
  ExecStatusProcess::Initialize();
  if (OptionsManager* options = OptionsManager::GetInstance())
    SetNetworkVersion(options->GetIntOption("NetworkVersion"));
  // The executor is made under a child status, whose cancellation counts as a failure below;
  // Execute() removes the child again.
  const StatusPtr child = GetStatus()->CreateChildStatus(true);
  ExecutorThread* made = nullptr;
  CreateExecutorThreadProcess create(child, &made, CreateExecutorThreadProcess::kServer,
                                     EncryptedString());
  bool created = false;
  {
    // The scope ends the creating process before its result is used. Success takes all three: the
    // process initialized, an executor was handed out and nobody cancelled.
    AutoRunProcess run(create);
    created = run.IsInitialized() && made && !child->IsCancelled();
  }
  if (!created)
    return false;
  // The cast relies on kServer above, which asks for this kind of executor.
  executor_ = static_cast<ServerExecutorThread*>(made);
  started_ = ExecStatusProcess::Initialize();
  return started_;
}

bool ServerConnectionProcess::Execute() {
  ExecStatusProcess::Execute();
  InitializeSockets();
  // Must exist before the start message, because entering the idle state calls Listen(), which
  // answers false without a window.
  window_ = std::make_unique<ServerWindow>(state_manager_);
  window_->CreateHidden();
  state_manager_.SetState(initial_state_.get());
  if (IState* state = state_manager_.GetState())
    state->OnMessage(kStartMessage, 0, 0);
  GetStatus()->RemoveChildStatus();
  window_->WaitForCancel(GetStatus());
  succeeded_ = true;
  return true;
}

bool ServerConnectionProcess::Listen() {
  if (!window_)
    return false;
  // Stops any earlier listening first, so repeated calls do not pile up.
  window_->StopListening();
  return window_->Listen();
}

void ServerConnectionProcess::Finish() {
  if (IState* state = state_manager_.GetState())
    state->OnMessage(kCloseMessage, 0, 0);
  if (window_)
    window_->StopListening();
  // Leaves the current state while the window and executor still exist; a connected state uses the
  // executor to detach its machine.
  state_manager_.SetState(nullptr);
  window_.reset();
  if (owns_executor_ && executor_) {
    ExecutorThreadManager& executors = ExecutorThreadManager::GetInstance();
    // The manager must forget the executor before it is deleted, but a different current executor
    // is left alone.
    if (executors.GetExecutorThread() == executor_)
      executors.ClearExecutorThread();
    delete executor_;
    executor_ = nullptr;
  }
  if (OptionsManager* options = OptionsManager::GetInstance())
    options->SetConnectionPassword(EncryptedString());
  // Keeps the destructor from finishing a second time.
  started_ = false;
  ExecStatusProcess::Finish();
}
