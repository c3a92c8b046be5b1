#include "platform/net/machine_network.h"

#include <arpa/inet.h>
#include <strings.h>

#include <algorithm>

#include "platform/machine/machine_address.h"
#include "platform/machine/machine_registry.h"
#include "platform/machine/machine_root.h"
#include "platform/win/codepage.h"
#include "platform/win/machine_info.h"

namespace win::net {
namespace {

// The machine registry of the process, or none when it runs on no machine.
machine::Registry* CurrentRegistry() {
  try {
    return &machine::Registry::Current();
  } catch (const machine::MachineError&) {
    return nullptr;
  }
}

std::uint32_t DefaultAddress() {
  return *ParseDotted(machine::kDefaultMachineAddress);
}

std::string ComputerNameOf(machine::Registry& registry) {
  machine::RegValue value;
  if (registry.QueryValue(
          machine::RootKey::kLocalMachine,
          {u"System", u"CurrentControlSet", u"Control", u"ComputerName", u"ComputerName"},
          u"ComputerName", &value) != 0)
    return {};
  std::u16string text;
  for (std::size_t i = 0; i + 1 < value.data.size(); i += 2) {
    char16_t c = static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8));
    if (c == 0)
      break;
    text.push_back(c);
  }
  return win::WideToAnsi(text).value_or(std::string());
}

bool SameName(const std::string& a, const std::string& b) {
  return !a.empty() && ::strcasecmp(a.c_str(), b.c_str()) == 0;
}

}  // namespace

std::optional<std::uint32_t> ParseDotted(const std::string& text) {
  in_addr parsed{};
  if (::inet_pton(AF_INET, text.c_str(), &parsed) != 1)
    return std::nullopt;
  return ntohl(parsed.s_addr);
}

std::string DottedText(std::uint32_t address) {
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
    if (own && lease.root == own->root())
      continue;
    try {
      machine::Registry registry(lease.root);
      if (SameName(name, ComputerNameOf(registry)))
        return ParseDotted(lease.address);
    } catch (const machine::MachineError&) {
      // A machine that went away while it was looked at has no name any more.
    }
  }
  return std::nullopt;
}

}  // namespace win::net
