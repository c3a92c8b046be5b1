#include "platform/net/machine_network.h"

#include <arpa/inet.h>
#include <strings.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/machine/hive_text.h"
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

// The computer name another machine's system hive file holds. The file is only read: a lookup
// never takes that machine's locks or writes beside its hives.
std::string ComputerNameOf(const std::filesystem::path& root) {
  std::ifstream in(root / "system.reg", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  std::unique_ptr<machine::RegKey> hive;
  try {
    machine::HiveHeader header;
    hive = machine::ParseHive(text, (root / "system.reg").string(), &header);
  } catch (const machine::HiveFormatError&) {
    return {};
  }
  for (const char16_t* control_set : {u"CurrentControlSet", u"ControlSet001"}) {
    const machine::RegKey* key =
        hive->Find({u"System", control_set, u"Control", u"ComputerName", u"ComputerName"});
    const machine::RegValue* value = key ? key->FindValue(u"ComputerName") : nullptr;
    if (!value)
      continue;
    std::u16string name;
    for (std::size_t i = 0; i + 1 < value->data.size(); i += 2) {
      char16_t c = static_cast<char16_t>(value->data[i] | (value->data[i + 1] << 8));
      if (c == 0)
        break;
      name.push_back(c);
    }
    return win::WideToAnsi(name).value_or(std::string());
  }
  return {};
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
    if (SameName(name, ComputerNameOf(lease.root)))
      return ParseDotted(lease.address);
  }
  return std::nullopt;
}

}  // namespace win::net
