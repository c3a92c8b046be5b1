/*
 * Owns the sockets of the one search or wait that can run at a time. Starting either first probes
 * the network, then stops what was running, then opens and starts new sockets, so a failed probe
 * leaves the earlier operation alone.
 */
#include "deploy/locator/finder/machine_finder.h"

#include "engine/network/network_globals.h"

namespace locator {

MachineFinder::MachineFinder() {
  SetLocatorNetworkVersion(network_version_);
}

MachineFinder::~MachineFinder() {
  Stop(true);
}

bool MachineFinder::SetParameters(std::int32_t network_version, int port) {
  if (started_)
    return false;
  network_version_ = network_version;
  port_ = port;
  SetLocatorNetworkVersion(network_version);
  return true;
}

bool MachineFinder::CanFindMachines() {
  // Runs once per process; a failure is remembered as well.
  static const bool sockets_start = InitializeSockets();
  if (!sockets_start)
    return false;
  SendBroadcastSocket probe(port_);
  return probe.Open();
}

bool MachineFinder::FindMachines(FinderCallback* callback, int interval) {
  if (!CanFindMachines())
    return false;
  Stop(true);
  started_ = true;
  // Listening starts before the first broadcast, so that early replies are not missed.
  receive_socket_ = std::make_shared<ReceiveBroadcastSocket>(kFinderRole, port_, false, callback);
  if (!StartSocket(receive_socket_))
    return false;
  SetBroadcastInterval(interval);
  send_socket_ = std::make_shared<SendBroadcastSocket>(port_);
  // If this socket cannot be opened, StartSocket also stops the receive socket started above.
  return StartSocket(send_socket_);
}

bool MachineFinder::WaitForMachines(FinderCallback* callback, bool install_needed) {
  if (!CanFindMachines())
    return false;
  Stop(true);
  started_ = true;
  receive_socket_ =
      std::make_shared<ReceiveBroadcastSocket>(kWaiterRole, port_, install_needed, callback);
  return StartSocket(receive_socket_);
}

bool MachineFinder::StartSocket(const std::shared_ptr<::Socket>& socket) {
  if (!socket->Open()) {
    // Read before Stop drops the finder's pointer to the socket.
    last_error_ = socket->GetLastError();
    Stop(true);
    return false;
  }
  socket->Start(nullptr);
  return true;
}

void MachineFinder::Cancel() {
  if (send_socket_)
    send_socket_->CancelExecution();
  if (receive_socket_)
    receive_socket_->CancelExecution();
}

void MachineFinder::Stop(bool destroy) {
  // Must come before the resets: the running threads hold their own references, so dropping the
  // pointers alone would leave them running.
  Cancel();
  if (!destroy)
    return;
  send_socket_.reset();
  receive_socket_.reset();
}

}  // namespace locator
