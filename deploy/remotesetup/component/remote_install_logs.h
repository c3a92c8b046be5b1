// The remote installer's logs: one process-wide pair (event log and network log), made on the
// first acquire and destroyed on the last release. Nothing sets a path or a level for them, and
// the network log is switched off, so nothing is written.
#ifndef DEPLOY_REMOTESETUP_COMPONENT_REMOTE_INSTALL_LOGS_H_
#define DEPLOY_REMOTESETUP_COMPONENT_REMOTE_INSTALL_LOGS_H_

class RemoteInstallLogs {
 public:
  RemoteInstallLogs();
  RemoteInstallLogs(const RemoteInstallLogs&) = delete;
  RemoteInstallLogs& operator=(const RemoteInstallLogs&) = delete;
  ~RemoteInstallLogs();
};

#endif  // DEPLOY_REMOTESETUP_COMPONENT_REMOTE_INSTALL_LOGS_H_
