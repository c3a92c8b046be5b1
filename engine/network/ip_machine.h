// The machine of the IP network: its addresses are dotted IPv4 texts or host names.
#ifndef ENGINE_NETWORK_IP_MACHINE_H_
#define ENGINE_NETWORK_IP_MACHINE_H_

#include <string>

#include "engine/network/machine.h"

class MachineInfoCommandBlock;

class IpMachine : public Machine {
 public:
  IpMachine(const std::string& name,
            const std::string& version_text,
            const OperatingSystemInfo& info)
      : Machine(name, version_text, info, 0) {}
  // The machine a machine-information block describes: its computer and user names, the low byte of
  // its network version as the version text, its version record, and `address` when not empty.
  static MachinePtr FromBlock(const MachineInfoCommandBlock& block, const std::string& address);

  // The first address that is a dotted IPv4 text, else the first address.
  std::string GetAddress() override;
  Network* GetNetwork() override;
  // Made on first use from the addresses the machine's name resolves to.
  const std::list<std::string>& GetAddresses() override;
};

#endif  // ENGINE_NETWORK_IP_MACHINE_H_
