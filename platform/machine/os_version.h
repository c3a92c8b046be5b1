// The Windows version a machine claims: the registry keys an install of that version writes
// decide it, as programs read them.
#ifndef PLATFORM_MACHINE_OS_VERSION_H_
#define PLATFORM_MACHINE_OS_VERSION_H_

#include <optional>
#include <string_view>

namespace machine {

class RegKey;

enum class OsVersion { kWin95, kWin98, kWinMe, kNt4, kWin2000, kWinXp };

bool IsNtFamily(OsVersion os);
// "95", "98", "me", "nt4", "2000", "xp".
std::string_view OsShortName(OsVersion os);
std::optional<OsVersion> ParseOsShortName(std::string_view name);
// "Microsoft Windows XP" ...
std::string_view OsProductName(OsVersion os);

// The version the HKEY_LOCAL_MACHINE tree `system` describes: "Windows NT\CurrentVersion"'s
// CurrentVersion on NT (4.0, 5.0, 5.1; later versions count as XP), else the 9x VersionNumber.
OsVersion OsVersionOfSystem(const RegKey& system);

}  // namespace machine

#endif  // PLATFORM_MACHINE_OS_VERSION_H_
