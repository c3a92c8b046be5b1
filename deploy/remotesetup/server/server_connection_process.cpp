/*
 * Accepts one client on a listening window and carries it through to an installation, all on the
 * thread that calls Execute. The window turns network notices into messages, and the current state
 * decides whether a connection is accepted and what a disconnection does. An accepted client is
 * offered a ServerReady; its having been read is the signal to install. Every way out of the wait
 * goes through the shared status being cancelled, which releases Execute. Finish then closes the
 * state before it destroys the window, so the finished report comes last.
 */
#include "deploy/remotesetup/server/server_connection_process.h"

#include <utility>

#include "deploy/remotesetup/connection/information_callback.h"
#include "deploy/remotesetup/protocol/install_object_protocol.h"
#include "deploy/remotesetup/protocol/remote_setup_blocks.h"
#include "deploy/remotesetup/protocol/server_ready.h"
#include "deploy/remotesetup/remote_setup_interfaces.h"
#include "deploy/remotesetup/server/installing_peer.h"
#include "deploy/remotesetup/server/server_installation_process.h"
#include "engine/network/connection.h"
#include "engine/network/listening_window.h"
#include "engine/network/machine.h"
#include "engine/network/network_command.h"
#include "engine/network/network_globals.h"
#include "shared/process/status_signal.h"

namespace remotesetup {

namespace {

constexpr char kWindowClass[] = "VrnlRemoteSetupServerWindow";

}  // namespace

// The base of the states: each knows the process.
class ServerConnectionProcess::ConnectionState : public IState {
 public:
  // Only stores the reference: the states are built in the process's initializer list, before its
  // later members exist.
  explicit ConnectionState(ServerConnectionProcess& process) : process_(process) {}

 protected:
  ServerConnectionProcess& process_;
};

// Keeps the process from listening until Execute sends kStartMessage; other messages are ignored.
class ServerConnectionProcess::InitialState : public ConnectionState {
 public:
  using ConnectionState::ConnectionState;
  std::int32_t OnMessage(win::UINT message, win::WPARAM, win::LPARAM) override;
};

// Listening with no client yet. It has no OnExit, so a close in this state is reported from
// OnMessage.
class ServerConnectionProcess::IdleState : public ConnectionState {
 public:
  using ConnectionState::ConnectionState;
  void OnEnter() override;
  std::int32_t OnMessage(win::UINT message, win::WPARAM, win::LPARAM lparam) override;
};

class ServerConnectionProcess::ConnectedState : public ConnectionState {
 public:
  using ConnectionState::ConnectionState;
  // Called before the state is entered, so that the machine is held for as long as the state
  // lasts.
  void SetMachine(const MachinePtr& machine) { machine_ = machine; }
  void OnEnter() override { process_.ReportState(kInstallConnected, 0); }
  std::int32_t OnMessage(win::UINT message, win::WPARAM, win::LPARAM) override;
  // Runs when Finish sets the state to null. The error comes from the status, so a failed launch
  // shows up here as state 4 with error 2, and a refusal by the user as state 4 with the status's
  // unchanged error.
  void OnExit() override {
    machine_ = MachinePtr();
    process_.ReportState(kInstallFinished,
                         static_cast<win::LONG>(process_.GetStatus()->GetErrorCode()));
  }

 private:
  MachinePtr machine_;
};

// The message-only window of the process's thread. It listens, prepares the connected client's
// ServerReady and runs the installation when the client has read it.
class ServerConnectionProcess::ServerWindow {
 public:
  // The listener's callback captures this, so the window must stay at one address; the process
  // holds it by unique_ptr.
  explicit ServerWindow(ServerConnectionProcess& process)
      : process_(process),
        listener_(kWindowClass,
                  kConnectionResultMessage,
                  [this](win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
                    return OnMessage(message, wparam, lparam);
                  }) {}
  // The offer is cancelled while the ServerReady it points to still exists.
  ~ServerWindow() { WithdrawServerReady(); }

  bool CreateHidden() { return listener_.Create(); }
  bool Listen() { return listener_.Listen(); }
  void StopListening() { listener_.StopListening(); }

  // Ends the process's wait: the connection closes and nothing listens any more.
  void End() {
    // The offer is withdrawn before the connection it is made on is closed.
    WithdrawServerReady();
    if (peer_ && peer_->GetConnection())
      peer_->GetConnection()->Close();
    // This is what releases the wait in Execute. A completed installation therefore also leaves
    // the status cancelled, without an error.
    process_.GetStatus()->SetCancelled(true);
    StopListening();
  }

 private:
  win::LRESULT OnMessage(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
    if (message == kConnectionResultMessage)
      return OnConnectionResult(wparam, lparam);
    if (message == kServerReadyMessage)
      return OnServerReady();
    // Left to the state, since a lost connection matters only once a client was accepted; idle
    // ignores it.
    if (message == kDisconnectedMessage) {
      if (IState* state = process_.state_manager_.GetState())
        return state->OnMessage(message, wparam, lparam);
    }
    return 0;
  }

  win::LRESULT OnConnectionResult(win::WPARAM wparam, win::LPARAM lparam) {
    // The local pointer keeps the machine alive while its raw address travels through the state's
    // OnMessage as lparam.
    MachinePtr machine = listener_.TakeConnection(lparam);
    if (!machine)
      return 0;
    IState* state = process_.state_manager_.GetState();
    // The idle state answers 1 and has by then already switched to connected and reported it. The
    // connected state answers 0 to this message, so a second client that got in before listening
    // stopped is turned away.
    if (!state || state->OnMessage(kConnectionResultMessage, wparam,
                                   reinterpret_cast<win::LPARAM>(machine.get())) == 0) {
      // One client per operation.
      listener_.TurnAway(machine);
      return 0;
    }
    peer_ = machine;
    Connection* connection = machine->GetConnection();
    // Posted to this window as a message, so that the disconnection is handled on the process's
    // thread like the other notices.
    connection->AddDisconnectedCommand(NetworkCommand(listener_.GetHandle(), kDisconnectedMessage));
    StopListening();
    // Created before the protocol, which is given a raw pointer to it. Its notification arrives as
    // kServerReadyMessage and leads to OnServerReady.
    server_ready_ = std::make_unique<ServerReady>(
        true, NetworkCommand(listener_.GetHandle(), kServerReadyMessage));
    server_ready_protocol_ =
        std::make_unique<InstallObjectProtocol>(kServerReadyBlock, server_ready_.get());
    server_ready_protocol_->UseConnection(connection);
    server_ready_protocol_->Advertise();
    // The handshake answers the client once this side is ready for it.
    connection->SetServerThreadReady(true);
    return 0;
  }

  // Runs the whole installation inside this message handler, so the handler returns only when the
  // installation is over and the wait has been ended.
  win::LRESULT OnServerReady() {
    WithdrawServerReady();
    if (!peer_ || !peer_->GetConnection())
      return 0;
    // A copy of the names and address, so the question to the user does not depend on the machine
    // object.
    const InstallingPeer peer{peer_->GetName(), peer_->GetUserName(), peer_->GetAddress()};
    ServerInstallationProcess installation(peer_->GetConnection(), peer, process_.GetStatus(),
                                           process_.receive_folder_);
    if (installation.Initialize()) {
      // Reported before Execute asks the user, so a client that is then refused still produces the
      // states 0, 2, 3, 4.
      process_.ReportState(kInstallInstalling, 0);
      installation.Execute();
      installation.Finish();
    }
    // Reached whether the installation succeeded, failed, was refused or could not be initialized:
    // one operation serves one client.
    End();
    return 0;
  }

  // Called from OnServerReady, End and the destructor, so Cancel can reach the same protocol more
  // than once.
  void WithdrawServerReady() {
    if (server_ready_protocol_)
      server_ready_protocol_->Cancel();
  }

  ServerConnectionProcess& process_;
  ListeningWindow listener_;
  MachinePtr peer_;
  // Declared before the protocol that points to it: members are destroyed in reverse order, so the
  // protocol goes first.
  std::unique_ptr<ServerReady> server_ready_;
  std::unique_ptr<InstallObjectProtocol> server_ready_protocol_;
};

std::int32_t ServerConnectionProcess::InitialState::OnMessage(win::UINT message,
                                                              win::WPARAM,
                                                              win::LPARAM) {
  if (message == kStartMessage)
    process_.state_manager_.SetState(process_.idle_state_.get());
  return 0;
}

// The window exists by now, since Execute creates it before it sets the first state.
void ServerConnectionProcess::IdleState::OnEnter() {
  if (process_.window_)
    process_.window_->Listen();
}

std::int32_t ServerConnectionProcess::IdleState::OnMessage(win::UINT message,
                                                           win::WPARAM,
                                                           win::LPARAM lparam) {
  // Finish sends this when no client was accepted. The connected state ignores it and reports on
  // exit instead, so either path gives a single finished report; a cancelled wait yields 0, then
  // 4.
  if (message == kCloseMessage) {
    process_.ReportState(kInstallFinished,
                         static_cast<win::LONG>(process_.GetStatus()->GetErrorCode()));
    return 1;
  }
  if (message == kConnectionResultMessage && lparam != 0) {
    process_.connected_state_->SetMachine(reinterpret_cast<Machine*>(lparam));
    process_.state_manager_.SetState(process_.connected_state_.get());
    return 1;
  }
  return 0;
}

// Cancelling the status ends the wait in Execute; the finished report follows later, when Finish
// leaves this state.
std::int32_t ServerConnectionProcess::ConnectedState::OnMessage(win::UINT message,
                                                                win::WPARAM,
                                                                win::LPARAM) {
  if (message != kDisconnectedMessage)
    return 0;
  if (process_.window_)
    process_.window_->StopListening();
  process_.GetStatus()->SetCancelled(true);
  return 1;
}

ServerConnectionProcess::ServerConnectionProcess(InformationCallback* callback,
                                                 const StatusPtr& status,
                                                 std::string receive_folder)
    : ExecStatusProcess(3, status),
      callback_(callback),
      receive_folder_(std::move(receive_folder)),
      initial_state_(std::make_unique<InitialState>(*this)),
      idle_state_(std::make_unique<IdleState>(*this)),
      connected_state_(std::make_unique<ConnectedState>(*this)) {}

ServerConnectionProcess::~ServerConnectionProcess() {
  // The qualified name states which Finish runs, as virtual dispatch in a destructor stops at this
  // class. Finish clears started_, so an explicit earlier call is not repeated here.
  if (started_)
    ServerConnectionProcess::Finish();
}

bool ServerConnectionProcess::Initialize() {
  started_ = ExecStatusProcess::Initialize();
  return started_;
}

bool ServerConnectionProcess::Execute() {
  ExecStatusProcess::Execute();
  InitializeSockets();
  // The window must come first: entering the idle state starts listening through it.
  window_ = std::make_unique<ServerWindow>(*this);
  if (!window_->CreateHidden())
    return false;
  state_manager_.SetState(initial_state_.get());
  if (IState* state = state_manager_.GetState())
    state->OnMessage(kStartMessage, 0, 0);
  // Reported once listening, so that a client told of it finds the port open.
  ReportState(kInstallWaiting, 0);
  // Blocks here while the window's messages are handled; connection, installation and
  // disconnection all happen inside this call.
  StatusSignal(GetStatus(), false, StatusSignal::WaitMode::kUntilCancelled).Wait();
  window_->StopListening();
  succeeded_ = true;
  return true;
}

void ServerConnectionProcess::Finish() {
  // Sent while the state is still set, because the idle state reports finished in answer to it.
  if (IState* state = state_manager_.GetState())
    state->OnMessage(kCloseMessage, 0, 0);
  if (window_)
    window_->StopListening();
  // Leaves the connected state, whose OnExit releases the machine and reports, before the window
  // goes.
  state_manager_.SetState(nullptr);
  window_.reset();
  started_ = false;
  ExecStatusProcess::Finish();
}

void ServerConnectionProcess::ReportState(win::LONG state, win::LONG error) {
  if (callback_)
    callback_->StateUpdate(state, error);
}

}  // namespace remotesetup
