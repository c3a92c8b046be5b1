// The machine that connected to install a program here, as its handshake introduced it, and the
// question to this machine's user whether it may: nothing is requested or started without Yes.
#ifndef DEPLOY_REMOTESETUP_SERVER_INSTALLING_PEER_H_
#define DEPLOY_REMOTESETUP_SERVER_INSTALLING_PEER_H_

#include <string>

struct InstallingPeer {
  std::string computer;
  std::string user;
  std::string address;
};

// Shows the peer's computer name, user name and address; true only when the user answers Yes
// (No is the default button).
bool ConfirmInstallingPeer(const InstallingPeer& peer);

#endif  // DEPLOY_REMOTESETUP_SERVER_INSTALLING_PEER_H_
