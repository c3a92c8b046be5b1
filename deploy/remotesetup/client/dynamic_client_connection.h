// The operation of Connect: connects to the waiting machine, serves it the installation
// information and the files it lists, asks for its ServerReady and waits until it closes the
// connection, which it does once it has started the setup program.
#ifndef DEPLOY_REMOTESETUP_CLIENT_DYNAMIC_CLIENT_CONNECTION_H_
#define DEPLOY_REMOTESETUP_CLIENT_DYNAMIC_CLIENT_CONNECTION_H_

#include <string>

#include "deploy/remotesetup/connection/dynamic_connection.h"
#include "deploy/remotesetup/protocol/dynamic_install_information.h"
#include "deploy/remotesetup/protocol/file_transfer_protocol.h"
#include "deploy/remotesetup/protocol/install_object_protocol.h"
#include "engine/network/machine.h"
#include "engine/network/network_command.h"

class DynamicClientConnection : public DynamicConnection {
 public:
  // The error of the final state when no connection was made.
  static constexpr win::LONG kNotConnected = 995;

  DynamicClientConnection(InformationCallback* callback,
                          const StatusPtr& status,
                          std::uint16_t port,
                          std::int32_t network_version,
                          DynamicInstallInformation information,
                          std::string address);
  ~DynamicClientConnection() override;

  // The information protocol serves this operation's information.
  bool Initialize() override;
  bool Execute() override;
  // Cancels both protocols and releases the wait for the disconnection.
  void Cancel() override;

 private:
  DynamicInstallInformation information_;
  std::string address_;
  FileTransferProtocol file_transfer_;
  InstallObjectProtocol information_protocol_;
  MachinePtr peer_;
  // Finished when the connection is lost or the operation cancelled; waiting on it keeps this
  // thread's messages flowing, which carry the connection's socket notifications.
  StatusPtr disconnected_;
  NetworkCommand completion_;
};

#endif  // DEPLOY_REMOTESETUP_CLIENT_DYNAMIC_CLIENT_CONNECTION_H_
