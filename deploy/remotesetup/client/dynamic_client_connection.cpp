/*
 * Runs the connecting side of a remote installation on the operation's worker thread. Execute
 * makes the connection, offers the information and the files over it, requests the other side's
 * ServerReady and then sleeps on `completion_` until the connection is lost or Cancel is called.
 * Both protocols work on the one `information_` member, so they describe the same installation.
 * Each way out reports kInstallFinished before it marks the status finished.
 */
#include "deploy/remotesetup/client/dynamic_client_connection.h"

#include <utility>

#include "deploy/remotesetup/protocol/remote_setup_blocks.h"
#include "deploy/remotesetup/protocol/remote_setup_network.h"
#include "deploy/remotesetup/protocol/server_ready.h"
#include "deploy/remotesetup/remote_setup_interfaces.h"
#include "engine/network/client_connection_process.h"
#include "engine/network/connection.h"

// The initializers depend on the order of the members: the information protocol keeps the address
// of `information_`, and `completion_` is built from `disconnected_`, so both have to be declared
// before their users.
DynamicClientConnection::DynamicClientConnection(InformationCallback* callback,
                                                 const StatusPtr& status,
                                                 std::uint16_t port,
                                                 std::int32_t network_version,
                                                 DynamicInstallInformation information,
                                                 std::string address)
    : DynamicConnection(callback, status, port, network_version),
      information_(std::move(information)),
      address_(std::move(address)),
      information_protocol_(kInstallInformationBlock, &information_),
      disconnected_(new Status(0, 100)),
      completion_(disconnected_.get()) {}

DynamicClientConnection::~DynamicClientConnection() = default;

bool DynamicClientConnection::Initialize() {
  file_transfer_.SetServedFiles(&information_);
  return DynamicConnection::Initialize();
}

bool DynamicClientConnection::Execute() {
  ExecStatusProcess::Execute();
  ReportState(kInstallConnecting, 0);
  SetRemoteSetupRole(RemoteSetupRole::kConnecting);
  {
    // The TCP connection and the handshake, without a password.
    ClientConnectionProcess connect(StatusPtr(), peer_, address_, std::string());
    if (connect.Initialize())
      connect.Execute();
    connect.Finish();
  }
  Connection* connection = peer_ ? peer_->GetConnection() : nullptr;
  // A cancel during the handshake takes this path too, even if the connection was made, and is
  // reported as kNotConnected.
  if (!connection || !connection->IsConnected() || GetStatus()->IsCancelled()) {
    if (connection)
      connection->Close();
    peer_ = MachinePtr();
    ReportState(kInstallFinished, kNotConnected);
    GetStatus()->SetFinished(true);
    return false;
  }
  ReportState(kInstallConnected, 0);
  // Registered before anything is offered, so that a connection lost during the transfer also ends
  // the wait below.
  connection->AddDisconnectedCommand(completion_);
  if (!GetStatus()->IsCancelled()) {
    file_transfer_.UseConnection(connection);
    information_protocol_.UseConnection(connection);
    file_transfer_.Advertise();
    information_protocol_.Advertise();
    ServerReady ready;
    InstallObjectProtocol ready_protocol(kServerReadyBlock, &ready);
    ready_protocol.UseConnection(connection);
    // The waiting side closes the connection once it has everything and has started the setup
    // program; a cancel releases the wait sooner.
    if (ready_protocol.RequestObject(nullptr) && !GetStatus()->IsCancelled())
      completion_.Wait();
    ready_protocol.Cancel();
  }

  ReportState(kInstallFinished, 0);
  // The normal end goes through Cancel as well, which stops both protocols before their connection
  // is closed and leaves the status marked cancelled; `succeeded_` records the success.
  Cancel();
  connection->RemoveDisconnectedCommand(completion_);
  connection->Close();
  peer_ = MachinePtr();
  succeeded_ = true;
  // Has to stay the last step, since the owner may delete this operation once the status is
  // finished.
  GetStatus()->SetFinished(true);
  return true;
}

void DynamicClientConnection::Cancel() {
  file_transfer_.Cancel();
  information_protocol_.Cancel();
  completion_.Notify(0);
  DynamicConnection::Cancel();
}
