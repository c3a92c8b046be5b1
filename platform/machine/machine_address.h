// The network address of each machine root: a loopback address (127.0.0.N) kept in the
// machine's registry where Windows keeps a static address, and leased host-wide so that no two
// machines of this host get the same one. A lease names its machine root; it lapses when that
// folder no longer holds a machine.
#ifndef PLATFORM_MACHINE_MACHINE_ADDRESS_H_
#define PLATFORM_MACHINE_MACHINE_ADDRESS_H_

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/os_version.h"
#include "platform/machine/reg_key.h"

namespace machine {

class Registry;

// What a process of a machine without an address of its own uses.
inline constexpr char kDefaultMachineAddress[] = "127.0.0.1";

struct AddressLease {
  std::string address;  // dotted
  std::filesystem::path root;
};

// Where the registry of a machine of `os` keeps its address, and the value's name and type.
struct AddressPlace {
  KeyPath key;
  std::u16string value;
  std::uint32_t type;  // REG_SZ (1) or REG_MULTI_SZ (7)
};
AddressPlace AddressPlaceOf(OsVersion os);
// The registry value that holds `address` at `place`.
RegValue AddressValueOf(const AddressPlace& place, const std::string& address);

// True for a dotted address of the loopback network (127.0.0.0/8) other than 127.0.0.0 and
// 127.255.255.255; the only addresses a machine may be given.
bool IsMachineAddress(const std::string& address);

// Leases the lowest free address from 127.0.0.2 on for the machine at `root`, dropping any lease
// the same folder held before. Throws MachineError when none is free.
std::string LeaseNextAddress(const std::filesystem::path& root);
// Leases `address` for `root` (dropping its earlier lease). Throws MachineError when the address
// is not a machine address or another machine holds it.
void LeaseAddress(const std::filesystem::path& root, const std::string& address);
// Drops the lease of the machine at `root`, when it has one.
void ReleaseAddress(const std::filesystem::path& root);
// The leases of the machines that still exist, in address order.
std::vector<AddressLease> LiveLeases();

// The address the registry gives the machine; none when it has none.
std::optional<std::string> ReadMachineAddress(Registry& registry);
// Writes the address into the registry (where the machine's Windows version keeps it) and
// leases it. Throws MachineError as LeaseAddress.
void SetMachineAddress(Registry& registry, const std::string& address);

}  // namespace machine

#endif  // PLATFORM_MACHINE_MACHINE_ADDRESS_H_
