// One operation of the machine locator on this machine, its events printed on the output: what
// locatorpeer runs, shared with the test programs that answer discovery as a started server does.
// Creates FindKYVMachines through COM (initialised by the caller), starts the operation and
// prints "started" (or "failed HR" when it was refused), then for each event:
//   event found|install INDEX name=NAME address=ADDRESS company=COMPANY user=USER
//   os=MAJ.MIN.BUILD.ID
// and at the end "done events=N count=C", the machine count read after Cancel.
#ifndef DEPLOY_LOCATOR_TESTING_LOCATOR_PEER_RUN_H_
#define DEPLOY_LOCATOR_TESTING_LOCATOR_PEER_RUN_H_

#include <string>

namespace locator_testing {

struct LocatorPeerSettings {
  // "find" (broadcasting every `interval` ms), "wait" or "wait-installer".
  std::string mode;
  int interval = 0;
  // 0: the locator's own port.
  int port = 0;
  int version = 0;
  bool version_set = false;
  // End after this many events (0: only when the time is up).
  int count = 0;
  int time_ms = 15000;
  // Go on this long after the count was reached, counting later events too.
  int linger_ms = 0;
  // "cancel" or "release": the first event's sink cancels, or releases the object's last
  // reference ("released" is printed once the object went).
  std::string in_sink;
  // A second object is made after the puts.
  bool another = false;
  // No socket can be made: only CanFindMachines runs, its out value set to 77 first; prints
  // "can RESULT VALUE".
  bool no_sockets = false;
};

// The program's exit status: 1 when the object could not be made.
int RunLocatorPeer(const LocatorPeerSettings& settings);

}  // namespace locator_testing

#endif  // DEPLOY_LOCATOR_TESTING_LOCATOR_PEER_RUN_H_
