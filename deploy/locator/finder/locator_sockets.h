// The machine locator's two UDP broadcast sockets over the network layer's Socket: the finder
// (role 0) broadcasts a request every broadcast interval; a receive socket answers the requests
// of the other role with this machine's reply and delivers every machine it hears to the finder
// callback. Both share their names with the engine's discovery sockets, nothing else.
#ifndef DEPLOY_LOCATOR_FINDER_LOCATOR_SOCKETS_H_
#define DEPLOY_LOCATOR_FINDER_LOCATOR_SOCKETS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/network/socket.h"

namespace locator {

class MachineRecord;

// Told of every machine a receive socket hears, on the receive thread.
class FinderCallback {
 public:
  virtual ~FinderCallback() = default;
  // Takes the record over.
  virtual void OnMachineFound(std::unique_ptr<MachineRecord> machine) = 0;
};

// The process-wide network version (0x10000000 by default) and broadcast interval.
std::int32_t GetLocatorNetworkVersion();
void SetLocatorNetworkVersion(std::int32_t version);
int GetBroadcastInterval();
void SetBroadcastInterval(int milliseconds);

inline constexpr std::int32_t kDefaultLocatorNetworkVersion = 0x10000000;
inline constexpr std::uint32_t kFinderRole = 0;
inline constexpr std::uint32_t kWaiterRole = 1;

// Threads of both sockets hold the socket while they run, so that it can be released from inside
// a delivery: the last thread to end destroys it.
class SendBroadcastSocket : public ::Socket,
                            public std::enable_shared_from_this<SendBroadcastSocket> {
 public:
  explicit SendBroadcastSocket(int udp_port);
  ~SendBroadcastSocket() override;

  // A UDP socket allowed to broadcast, not bound.
  bool Open() override;
  bool Close() override;
  void Start(win::HANDLE unused) override;
  bool SendGetMachineInfo();

 private:
  void BroadcastLoop();

  int udp_port_;
};

class ReceiveBroadcastSocket : public ::Socket,
                               public std::enable_shared_from_this<ReceiveBroadcastSocket> {
 public:
  ReceiveBroadcastSocket(std::uint32_t role,
                         int udp_port,
                         bool install_needed,
                         FinderCallback* callback);
  ~ReceiveBroadcastSocket() override;

  // A UDP socket allowed to broadcast, bound with address reuse to the port on any address.
  bool Open() override;
  bool Close() override;
  void Start(win::HANDLE unused) override;
  bool SendGetMachineInfoReply(const std::string& address);

 private:
  void ExecuteWaitForCancel();
  void ExecuteWaitForBroadcasts();
  void HandleDatagram(std::uint8_t* buffer, int length, const std::string& sender);
  void Deliver(std::unique_ptr<MachineRecord> machine);

  std::uint32_t role_;
  int udp_port_;
  bool install_needed_;
  FinderCallback* callback_;
  std::vector<std::string> own_addresses_;
};

}  // namespace locator

#endif  // DEPLOY_LOCATOR_FINDER_LOCATOR_SOCKETS_H_
