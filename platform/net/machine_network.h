// The network as an emulated machine sees it: its own address, the loopback network its peers
// live on, the fan-out of a broadcast, and the names of this host's machines.
#ifndef PLATFORM_NET_MACHINE_NETWORK_H_
#define PLATFORM_NET_MACHINE_NETWORK_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace win::net {

// Addresses here are IPv4 in host byte order.

// The address of the process's machine (127.0.0.1 when it has none, or no machine at all).
std::uint32_t MachineAddress();
// True for addresses of the loopback network (127.0.0.0/8).
bool IsLoopback(std::uint32_t address);
// Every machine address of this host, the default address included: where a broadcast goes.
std::vector<std::uint32_t> BroadcastTargets();
// The address of the machine of this host whose computer name is `name` (case ignored).
std::optional<std::uint32_t> FindMachineByName(const std::string& name);
std::optional<std::uint32_t> ParseDotted(const std::string& text);
std::string DottedText(std::uint32_t address);

}  // namespace win::net

#endif  // PLATFORM_NET_MACHINE_NETWORK_H_
