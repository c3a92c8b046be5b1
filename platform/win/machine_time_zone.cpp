// The machine's time zone, as Windows keeps it under TimeZoneInformation.
#include <cstring>

#include "platform/win/civil_time.h"
#include "platform/win/codepage.h"
#include "platform/win/registry.h"
#include "platform/win/registry_values.h"

namespace win {
namespace {

constexpr char kTimeZoneKey[] = "SYSTEM\\CurrentControlSet\\Control\\TimeZoneInformation";

LONG ReadBias(const char* name) {
  return static_cast<LONG>(ReadRegistryDword(HKEY_LOCAL_MACHINE, kTimeZoneKey, name).value_or(0));
}

SYSTEMTIME ReadRule(const char* name) {
  SYSTEMTIME rule{};
  auto data = ReadRegistryValue(HKEY_LOCAL_MACHINE, kTimeZoneKey, name);
  if (data && data->type == REG_BINARY && data->bytes.size() >= sizeof rule)
    std::memcpy(&rule, data->bytes.data(), sizeof rule);
  return rule;
}

void ReadName(const char* name, WCHAR (&field)[32]) {
  auto text = ReadRegistryString(HKEY_LOCAL_MACHINE, kTimeZoneKey, name);
  if (!text)
    return;
  std::u16string wide = AnsiToWide(*text);
  std::size_t count = std::min<std::size_t>(wide.size(), 31);
  std::memcpy(field, wide.data(), count * sizeof(WCHAR));
}

}  // namespace

TIME_ZONE_INFORMATION MachineTimeZone() {
  TIME_ZONE_INFORMATION zone{};
  zone.Bias = ReadBias("Bias");
  zone.StandardBias = ReadBias("StandardBias");
  zone.DaylightBias = ReadBias("DaylightBias");
  zone.StandardDate = ReadRule("StandardStart");
  zone.DaylightDate = ReadRule("DaylightStart");
  ReadName("StandardName", zone.StandardName);
  ReadName("DaylightName", zone.DaylightName);
  return zone;
}

}  // namespace win
