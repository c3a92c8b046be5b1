/*
 * Runs one wait for a client as a single blocking call: it builds a connection process from the
 * operation's callback, status and receive folder, drives it from Initialize to Finish and derives
 * the result from the shared status.
 */
#include "deploy/remotesetup/server/dynamic_server_connection.h"

#include <utility>

#include "deploy/remotesetup/protocol/remote_setup_network.h"
#include "deploy/remotesetup/server/server_connection_process.h"

DynamicServerConnection::DynamicServerConnection(InformationCallback* callback,
                                                 const StatusPtr& status,
                                                 std::uint16_t port,
                                                 std::int32_t network_version,
                                                 std::string receive_folder)
    : DynamicConnection(callback, status, port, network_version),
      receive_folder_(std::move(receive_folder)) {}

bool DynamicServerConnection::Execute() {
  ExecStatusProcess::Execute();
  SetRemoteSetupRole(RemoteSetupRole::kWaiting);
  remotesetup::ServerConnectionProcess process(GetCallback(), GetStatus(), receive_folder_);
  if (process.Initialize()) {
    process.Execute();
    process.Finish();
  }
  // The process's own return values are not used: a wait ended by a cancel succeeds as long as the
  // status holds no error.
  succeeded_ = !GetStatus()->HasError();
  // Comes after Finish, so the closing state is reported before the status reads as finished.
  GetStatus()->SetFinished(true);
  return succeeded_;
}
