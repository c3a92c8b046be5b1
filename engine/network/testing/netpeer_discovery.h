// What netpeer does for the discovery tests: one find or wait operation of the network manager,
// printing every machine it is told of.
#ifndef ENGINE_NETWORK_TESTING_NETPEER_DISCOVERY_H_
#define ENGINE_NETWORK_TESTING_NETPEER_DISCOVERY_H_

#include <string>

namespace netpeer {

struct DiscoveryRun {
  // "find", "find-first" or "wait".
  std::string mode;
  // Ends after this many machines; 0 for no limit.
  int count = 0;
  // Ends after this many milliseconds at the latest.
  int time_ms = 15000;
};

// Prints "started" once the operation runs, then one line per machine notified:
//   found name=NAME address=ADDRESS version=CODE os=MAJOR.MINOR.BUILD result=N
// and, after cancelling the operation, "done found=N".
int RunDiscovery(const DiscoveryRun& run);

}  // namespace netpeer

#endif  // ENGINE_NETWORK_TESTING_NETPEER_DISCOVERY_H_
