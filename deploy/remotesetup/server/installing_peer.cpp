/*
 * Puts a blocking Yes/No question, built from what the peer told about itself, to the user of this
 * machine.
 */
#include "deploy/remotesetup/server/installing_peer.h"

#include "platform/ui/user.h"

bool ConfirmInstallingPeer(const InstallingPeer& peer) {
  const std::string text = "The computer \"" + peer.computer + "\" (user \"" + peer.user +
                           "\", address " + peer.address +
                           ") wants to copy a setup program to this computer and start it.\n\n"
                           "Do you want to allow it?";
  // Whatever is not IDYES counts as a refusal, including the 0 MessageBox returns when it cannot
  // show the box.
  return win::MessageBox(nullptr, text.c_str(), "Remote Installation",
                         win::MB_YESNO | win::MB_ICONQUESTION | win::MB_DEFBUTTON2) == win::IDYES;
}
