// The waiting side's work for one accepted client: ask it for its installation information,
// fetch every listed file into the receive folder with the same relative paths, and start the
// setup program there. The shared status is the cancellation channel: each step tests it.
#ifndef DEPLOY_REMOTESETUP_SERVER_SERVER_INSTALLATION_PROCESS_H_
#define DEPLOY_REMOTESETUP_SERVER_SERVER_INSTALLATION_PROCESS_H_

#include <string>

#include "deploy/remotesetup/protocol/dynamic_install_information.h"
#include "deploy/remotesetup/server/installing_peer.h"
#include "shared/process/status.h"
#include "shared/process/talvora_process.h"

class Connection;

class ServerInstallationProcess : public TalvoraProcess {
 public:
  // The error the status takes when the setup program cannot be started.
  static constexpr win::DWORD kLaunchFailed = 2;

  ServerInstallationProcess(Connection* connection,
                            const InstallingPeer& peer,
                            const StatusPtr& status,
                            const std::string& receive_folder);
  ~ServerInstallationProcess() override;

  // False without a connected connection.
  bool Initialize() override;
  // Unless cancelled: this machine's user is asked whether the peer may install (No cancels the
  // status), then the information, the files and the launch.
  bool Execute() override;
  void Finish() override {}

  // The listed files in order, each checked against the root (a path that does not continue it
  // or leaves the receive folder is skipped), then the setup program started with its command
  // line. A cancel or the loss of the connection stops it: a setup program whose files did not
  // all arrive is never started.
  void ReceiveFilesAndLaunch();

  const DynamicInstallInformation& GetInformation() const { return information_; }

 private:
  bool IsStopped() const;
  bool RequestInformation();
  void ReceiveFile(const std::string& remote_path, const std::string& local_path);
  void Launch();

  Connection* connection_;
  InstallingPeer peer_;
  StatusPtr status_;
  std::string receive_folder_;
  DynamicInstallInformation information_;
};

#endif  // DEPLOY_REMOTESETUP_SERVER_SERVER_INSTALLATION_PROCESS_H_
