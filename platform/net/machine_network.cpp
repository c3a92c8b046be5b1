/*
 * Answers questions about addresses and names from the registry of the process's machine and the
 * live leases of the machines on this host. Without a registry, or without an address in it, the
 * default machine address stands in. Addresses arrive from the machine layer as dotted text and
 * pass through ParseDotted; nothing is cached here.
 */
#include "platform/net/machine_network.h"

#include <arpa/inet.h>
#include <strings.h>

#include <algorithm>

#include "platform/machine/machine_address.h"
#include "platform/machine/machine_registry.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/peer_machines.h"
#include "platform/win/machine_info.h"

namespace win::net {
namespace {

// The machine registry of the process, or none when it runs on no machine.
machine::Registry* CurrentRegistry() {
  try {
    // Current() throws when there is no machine; callers get null to test instead.
    return &machine::Registry::Current();
  } catch (const machine::MachineError&) {
    return nullptr;
  }
}

std::uint32_t DefaultAddress() {
  return *ParseDotted(machine::kDefaultMachineAddress);
}

// An empty name matches nothing, not even another empty name.
bool SameName(const std::string& a, const std::string& b) {
  return !a.empty() && ::strcasecmp(a.c_str(), b.c_str()) == 0;
}

}  // namespace

std::optional<std::uint32_t> ParseDotted(const std::string& text) {
  in_addr parsed{};
  // inet_pton accepts only four decimal parts, so "10.1" or a host name gives nullopt.
  if (::inet_pton(AF_INET, text.c_str(), &parsed) != 1)
    return std::nullopt;
  return ntohl(parsed.s_addr);
}

std::string DottedText(std::uint32_t address) {
  // 0x7F000001 splits into 127, 0, 0 and 1.
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::uint32_t MachineAddress() {
  machine::Registry* registry = CurrentRegistry();
  if (!registry)
    return DefaultAddress();
  auto address = machine::ReadMachineAddress(*registry);
  return address ? *ParseDotted(*address) : DefaultAddress();
}

bool IsLoopback(std::uint32_t address) {
  return (address >> 24) == 127;
}

std::vector<std::uint32_t> BroadcastTargets() {
  std::vector<std::uint32_t> targets = {DefaultAddress(), MachineAddress()};
  for (const auto& lease : machine::LiveLeases())
    targets.push_back(*ParseDotted(lease.address));
  // unique removes only neighbouring duplicates, so the sort must come first. A machine on the
  // default address would otherwise receive a broadcast twice.
  std::sort(targets.begin(), targets.end());
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
  return targets;
}

std::optional<std::uint32_t> FindMachineByName(const std::string& name) {
  if (SameName(name, "localhost"))
    return DefaultAddress();
  machine::Registry* own = CurrentRegistry();
  if (own && SameName(name, win::MachineComputerName()))
    return MachineAddress();
  for (const auto& lease : machine::LiveLeases()) {
    // The own machine was compared above, so its lease is passed over.
    if (own && lease.root == own->root())
      continue;
    if (SameName(name, machine::ComputerNameOf(lease.root)))
      return ParseDotted(lease.address);
  }
  return std::nullopt;
}

}  // namespace win::net
