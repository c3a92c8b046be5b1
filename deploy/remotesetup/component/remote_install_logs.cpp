/*
 * Pairs each LogManager::Initialize with one Terminate through the object's lifetime, and disables
 * the network log in between.
 */
#include "deploy/remotesetup/component/remote_install_logs.h"

#include "shared/logs/log_manager.h"

RemoteInstallLogs::RemoteInstallLogs() {
  LogManager::Initialize();
  if (LogManager* logs = LogManager::GetInstance())
    logs->GetNetworkLog().SetEnabled(false);
}

RemoteInstallLogs::~RemoteInstallLogs() {
  LogManager::Terminate();
}
