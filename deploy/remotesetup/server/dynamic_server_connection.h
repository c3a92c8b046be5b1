// The operation of Wait: runs the waiting side's connection process to its end on the
// operation's worker thread, then marks the status finished.
#ifndef DEPLOY_REMOTESETUP_SERVER_DYNAMIC_SERVER_CONNECTION_H_
#define DEPLOY_REMOTESETUP_SERVER_DYNAMIC_SERVER_CONNECTION_H_

#include <string>

#include "deploy/remotesetup/connection/dynamic_connection.h"

class DynamicServerConnection : public DynamicConnection {
 public:
  // The files of the installation land below `receive_folder`.
  DynamicServerConnection(InformationCallback* callback,
                          const StatusPtr& status,
                          std::uint16_t port,
                          std::int32_t network_version,
                          std::string receive_folder);

  bool Execute() override;

 private:
  std::string receive_folder_;
};

#endif  // DEPLOY_REMOTESETUP_SERVER_DYNAMIC_SERVER_CONNECTION_H_
