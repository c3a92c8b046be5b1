// Making a fresh machine root: the folders and registry keys an install of the chosen Windows
// version has where programs look for them, for one local user who is the logged-on user, with
// the profile list as that version keeps it and, on the NT family, the Default User profile that
// new profiles are copied from.
#ifndef PLATFORM_MACHINE_MACHINE_SETUP_H_
#define PLATFORM_MACHINE_MACHINE_SETUP_H_

#include <filesystem>
#include <string>

#include "platform/machine/os_version.h"

namespace machine {

struct MachineTraits {
  OsVersion os = OsVersion::kWinXp;
  std::string computer = "WINPC";  // ANSI code page, up to 15 characters
  std::string user = "User";       // ANSI code page, up to 20 characters
  std::string organization;        // ANSI code page
  // The standard name of one of KnownTimeZones() (time_zones.h).
  std::string time_zone = "Pacific Standard Time";
};

// The SID of the user a machine was made for ("S-1-5-21-a-b-c-1000", the machine SID drawn at
// random when the machine was made), read from its hive at `dir`; empty on Windows 9x.
std::string UserSidOf(const std::filesystem::path& dir);

// The computer name as Windows keeps it: in upper case, whatever case setup was given.
std::string ComputerNameAsKept(const std::string& name);

// Builds the machine in a folder beside `dir` and renames it into place, so `dir` is either a
// whole machine or left as it was. Throws MachineError when `dir` exists and is not an empty
// folder, when a name is not one Windows accepts, or when the time zone is unknown.
void CreateMachine(const std::filesystem::path& dir, const MachineTraits& traits);

}  // namespace machine

#endif  // PLATFORM_MACHINE_MACHINE_SETUP_H_
