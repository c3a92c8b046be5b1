#include "platform/machine/os_version.h"

#include <array>

#include "platform/machine/reg_key.h"

namespace machine {
namespace {

struct OsRow {
  OsVersion os;
  std::string_view short_name;
  std::string_view product;
};

constexpr std::array<OsRow, 6> kRows = {{
    {OsVersion::kWin95, "95", "Microsoft Windows 95"},
    {OsVersion::kWin98, "98", "Microsoft Windows 98"},
    {OsVersion::kWinMe, "me", "Microsoft Windows ME"},
    {OsVersion::kNt4, "nt4", "Microsoft Windows NT"},
    {OsVersion::kWin2000, "2000", "Microsoft Windows 2000"},
    {OsVersion::kWinXp, "xp", "Microsoft Windows XP"},
}};

// A REG_SZ value's text (ASCII is all these version numbers hold).
std::string TextOf(const RegKey* key, std::u16string_view name) {
  if (!key)
    return {};
  const RegValue* value = key->FindValue(name);
  if (!value || (value->type != 1 && value->type != 2))
    return {};
  std::string text;
  for (std::size_t i = 0; i + 1 < value->data.size(); i += 2) {
    char16_t c = static_cast<char16_t>(value->data[i] | (value->data[i + 1] << 8));
    if (c == 0)
      break;
    text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  return text;
}

}  // namespace

bool IsNtFamily(OsVersion os) {
  return os == OsVersion::kNt4 || os == OsVersion::kWin2000 || os == OsVersion::kWinXp;
}

std::string_view OsShortName(OsVersion os) {
  return kRows[static_cast<std::size_t>(os)].short_name;
}

std::optional<OsVersion> ParseOsShortName(std::string_view name) {
  for (const auto& row : kRows) {
    if (row.short_name.size() == name.size()) {
      bool same = true;
      for (std::size_t i = 0; i < name.size(); ++i)
        same = same && (name[i] | 0x20) == row.short_name[i];
      if (same)
        return row.os;
    }
  }
  return std::nullopt;
}

std::string_view OsProductName(OsVersion os) {
  return kRows[static_cast<std::size_t>(os)].product;
}

OsVersion OsVersionOfSystem(const RegKey& system) {
  const RegKey* nt = system.Find({u"Software", u"Microsoft", u"Windows NT", u"CurrentVersion"});
  std::string nt_version = TextOf(nt, u"CurrentVersion");
  if (!nt_version.empty()) {
    if (nt_version.rfind("4.", 0) == 0 || nt_version.rfind("3.", 0) == 0)
      return OsVersion::kNt4;
    if (nt_version == "5.0")
      return OsVersion::kWin2000;
    return OsVersion::kWinXp;
  }
  const RegKey* win = system.Find({u"Software", u"Microsoft", u"Windows", u"CurrentVersion"});
  std::string number = TextOf(win, u"VersionNumber");
  if (number.rfind("4.10", 0) == 0)
    return OsVersion::kWin98;
  if (number.rfind("4.90", 0) == 0)
    return OsVersion::kWinMe;
  if (number.rfind("4.0", 0) == 0)
    return OsVersion::kWin95;
  return OsVersion::kWinXp;
}

}  // namespace machine
