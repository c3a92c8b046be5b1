// The machine locator's finder core: starts and stops the broadcast sockets of one search (a
// receive socket in the finder's role and a send socket) or one wait (a receive socket in the
// waiter's role).
#ifndef DEPLOY_LOCATOR_FINDER_MACHINE_FINDER_H_
#define DEPLOY_LOCATOR_FINDER_MACHINE_FINDER_H_

#include <cstdint>
#include <memory>

#include "deploy/locator/finder/locator_sockets.h"

namespace locator {

class MachineFinder {
 public:
  static constexpr int kDefaultPort = 2763;

  // Sets the process-wide network version to the default.
  MachineFinder();
  MachineFinder(const MachineFinder&) = delete;
  MachineFinder& operator=(const MachineFinder&) = delete;
  // Stops and deletes the sockets.
  ~MachineFinder();

  // Refused (false, nothing changed) from the first operation on; else keeps both and sets the
  // process-wide network version.
  bool SetParameters(std::int32_t network_version, int port);
  std::int32_t GetNetworkVersion() const { return network_version_; }
  int GetPort() const { return port_; }
  // The socket layer starts and a broadcast socket can be opened on the port.
  bool CanFindMachines();
  // Replaces what runs with a search broadcasting every `interval` ms; true when both sockets
  // started.
  bool FindMachines(FinderCallback* callback, int interval);
  // Replaces what runs with a wait that answers finders with `install_needed`.
  bool WaitForMachines(FinderCallback* callback, bool install_needed);
  // Ends the sockets' threads; the sockets stay.
  void Cancel();
  // Cancels and, with `destroy`, forgets the sockets.
  void Stop(bool destroy);
  win::DWORD GetLastError() const { return last_error_; }

 private:
  bool StartSocket(const std::shared_ptr<::Socket>& socket);

  std::shared_ptr<SendBroadcastSocket> send_socket_;
  std::shared_ptr<ReceiveBroadcastSocket> receive_socket_;
  // Set by the first operation: the parameters are fixed from then on.
  bool started_ = false;
  std::int32_t network_version_ = kDefaultLocatorNetworkVersion;
  int port_ = kDefaultPort;
  win::DWORD last_error_ = 0;
};

}  // namespace locator

#endif  // DEPLOY_LOCATOR_FINDER_MACHINE_FINDER_H_
