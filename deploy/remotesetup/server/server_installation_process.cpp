/*
 * Installs what one connected client offers, step by step and blocking: the user's consent, the
 * client's description of the installation, its files, then the launch. The description fills
 * information_, which the later steps read for the root, the file list, the launch file and the
 * command line. Each network request waits on a completion command tied to its protocol's status
 * before the next one begins.
 */
#include "deploy/remotesetup/server/server_installation_process.h"

#include <optional>

#include "deploy/remotesetup/protocol/file_transfer_protocol.h"
#include "deploy/remotesetup/protocol/install_object_protocol.h"
#include "deploy/remotesetup/protocol/receive_paths.h"
#include "deploy/remotesetup/protocol/remote_setup_blocks.h"
#include "engine/network/connection.h"
#include "engine/network/network_command.h"
#include "shared/files/shell_access.h"
#include "shared/paths/file_path.h"

ServerInstallationProcess::ServerInstallationProcess(Connection* connection,
                                                     const InstallingPeer& peer,
                                                     const StatusPtr& status,
                                                     const std::string& receive_folder)
    : TalvoraProcess(false),
      connection_(connection),
      peer_(peer),
      status_(status),
      receive_folder_(receive_folder) {}

ServerInstallationProcess::~ServerInstallationProcess() = default;

bool ServerInstallationProcess::Initialize() {
  initialized_ = connection_ && connection_->IsConnected();
  return initialized_;
}

bool ServerInstallationProcess::Execute() {
  if (status_->IsCancelled())
    return false;
  // Asked before the first request, so a refusal leaves nothing to undo. It cancels the status
  // without setting an error.
  if (!ConfirmInstallingPeer(peer_)) {
    status_->SetCancelled(true);
    return false;
  }
  if (!RequestInformation())
    return false;
  if (status_->IsCancelled())
    return false;
  ReceiveFilesAndLaunch();
  return !IsStopped() && GetErrorCode() == 0;
}

bool ServerInstallationProcess::RequestInformation() {
  InstallObjectProtocol protocol(kInstallInformationBlock, &information_);
  protocol.UseConnection(connection_);
  // Declared after the protocol, so it is destroyed before the status it refers to can go with the
  // protocol.
  NetworkCommand completion(protocol.GetStatus().get());
  // A request that could not be issued is not waited for.
  if (!protocol.RequestObject(&completion) || !completion.Wait())
    return false;
  return protocol.GetStatus()->GetErrorCode() == 0;
}

bool ServerInstallationProcess::IsStopped() const {
  return status_->IsCancelled() || !connection_->IsConnected();
}

void ServerInstallationProcess::ReceiveFilesAndLaunch() {
  for (const std::string& listed : information_.GetFiles()) {
    if (IsStopped())
      return;
    // Maps the client's path to a local one: with the root D:\VRNLInst\disk1, the file
    // D:\VRNLInst\disk1\sub\empty.txt lands in sub\empty.txt below the receive folder.
    const std::optional<std::string> local =
        GetReceivePath(information_.GetRoot(), listed, receive_folder_);
    if (!local)
      continue;
    ReceiveFile(listed, *local);
  }
  // The loop tests only before each file, so a cancel or disconnection during the last one is
  // caught here.
  if (!IsStopped())
    Launch();
}

void ServerInstallationProcess::ReceiveFile(const std::string& remote_path,
                                            const std::string& local_path) {
  // Listed files may lie in nested subfolders that do not exist here yet.
  FilePath(local_path).GetParent().CreateDirectory();
  FileTransferProtocol protocol;
  protocol.UseConnection(connection_);
  NetworkCommand completion(protocol.GetStatus().get());
  // A file the client cannot send, or this side cannot write, leaves the loop going on.
  if (protocol.RequestFile(remote_path, local_path, &completion))
    completion.Wait();
}

void ServerInstallationProcess::Launch() {
  const std::optional<std::string> program =
      GetLaunchPath(receive_folder_, information_.GetLaunchFile());
  if (program) {
    ShellAccess shell(FilePath(*program), information_.GetCommandLine());
    if (shell.Execute())
      return;
  }
  // Reached when no launch path results or the shell cannot start it. The error is set twice: on
  // this process for Execute's result, and on the shared status, whose code goes out with the
  // finished state.
  SetErrorCode(kLaunchFailed);
  status_->SetErrorCode(kLaunchFailed);
}
