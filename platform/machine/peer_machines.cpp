#include "platform/machine/peer_machines.h"

#include <strings.h>

#include <fstream>
#include <iterator>

#include "platform/machine/codepage.h"
#include "platform/machine/hive_text.h"
#include "platform/machine/machine_address.h"
#include "platform/machine/reg_key.h"

namespace machine {
namespace {

constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;

}  // namespace

std::unique_ptr<RegKey> ReadSystemHive(const std::filesystem::path& root) {
  const std::filesystem::path file = root / "system.reg";
  std::ifstream in(file, std::ios::binary);
  if (!in)
    return nullptr;
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  try {
    HiveHeader header;
    return ParseHive(text, file.string(), &header);
  } catch (const HiveFormatError&) {
    return nullptr;
  }
}

std::optional<std::string> AnsiTextOf(const RegValue& value) {
  if (value.type != kRegSz && value.type != kRegExpandSz)
    return std::nullopt;
  std::u16string text;
  for (std::size_t i = 0; i + 1 < value.data.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8));
    if (c == 0)
      break;
    text.push_back(c);
  }
  return WideToAnsi(text);
}

std::string ComputerNameOf(const std::filesystem::path& root) {
  std::unique_ptr<RegKey> hive = ReadSystemHive(root);
  if (!hive)
    return {};
  for (const char16_t* control_set : {u"CurrentControlSet", u"ControlSet001"}) {
    const RegKey* key =
        hive->Find({u"System", control_set, u"Control", u"ComputerName", u"ComputerName"});
    const RegValue* value = key ? key->FindValue(u"ComputerName") : nullptr;
    if (value)
      return AnsiTextOf(*value).value_or(std::string());
  }
  return {};
}

std::optional<std::filesystem::path> FindPeerRoot(const std::string& name,
                                                  const std::filesystem::path& own_root) {
  if (name.empty())
    return std::nullopt;
  std::error_code ec;
  std::filesystem::path own = std::filesystem::weakly_canonical(own_root, ec);
  if (ec)
    own = own_root;
  std::optional<std::filesystem::path> found;
  for (const auto& lease : LiveLeases()) {
    if (lease.root == own || ::strcasecmp(name.c_str(), ComputerNameOf(lease.root).c_str()))
      continue;
    if (lease.root.parent_path() == own.parent_path())
      return lease.root;
    if (!found)
      found = lease.root;
  }
  return found;
}

}  // namespace machine
