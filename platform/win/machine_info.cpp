#include "platform/win/machine_info.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/win/file_name.h"
#include "platform/win/registry.h"
#include "platform/win/registry_values.h"

namespace win {
namespace {

constexpr char kNtCurrentVersion[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr char kCurrentVersion[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// "4.10.1998" or "5.1" into its numbers.
void ParseVersion(const std::string& text, DWORD* major, DWORD* minor, DWORD* build) {
  char* end = nullptr;
  *major = static_cast<DWORD>(std::strtoul(text.c_str(), &end, 10));
  if (*end == '.')
    *minor = static_cast<DWORD>(std::strtoul(end + 1, &end, 10));
  if (build && *end == '.')
    *build = static_cast<DWORD>(std::strtoul(end + 1, &end, 10));
}

}  // namespace

MachineVersion ReadMachineVersion() {
  MachineVersion version;
  if (auto nt = ReadRegistryString(HKEY_LOCAL_MACHINE, kNtCurrentVersion, "CurrentVersion")) {
    ParseVersion(*nt, &version.major, &version.minor, nullptr);
    if (auto build =
            ReadRegistryString(HKEY_LOCAL_MACHINE, kNtCurrentVersion, "CurrentBuildNumber"))
      version.build = static_cast<DWORD>(std::strtoul(build->c_str(), nullptr, 10));
    version.service_pack =
        ReadRegistryString(HKEY_LOCAL_MACHINE, kNtCurrentVersion, "CSDVersion").value_or("");
    if (auto csd = ReadRegistryDword(HKEY_LOCAL_MACHINE,
                                     "SYSTEM\\CurrentControlSet\\Control\\Windows", "CSDVersion")) {
      version.service_pack_major = static_cast<WORD>((*csd >> 8) & 0xFF);
      version.service_pack_minor = static_cast<WORD>(*csd & 0xFF);
    } else if (version.service_pack.starts_with("Service Pack ")) {
      version.service_pack_major =
          static_cast<WORD>(std::strtoul(version.service_pack.c_str() + 13, nullptr, 10));
    }
    auto product = ReadRegistryString(
        HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", "ProductType");
    if (product && NamesEqual(*product, "LanmanNT"))
      version.product_type = 2;
    else if (product && NamesEqual(*product, "ServerNT"))
      version.product_type = 3;
    return version;
  }
  if (auto nine = ReadRegistryString(HKEY_LOCAL_MACHINE, kCurrentVersion, "VersionNumber")) {
    version.nt = false;
    version.build = 0;
    ParseVersion(*nine, &version.major, &version.minor, &version.build);
    version.service_pack =
        ReadRegistryString(HKEY_LOCAL_MACHINE, kCurrentVersion, "SubVersionNumber").value_or("");
    version.product_type = 0;
  }
  return version;
}

std::string WindowsDirectoryPath() {
  bool nt = ReadMachineVersion().nt;
  auto root = ReadRegistryString(HKEY_LOCAL_MACHINE, nt ? kNtCurrentVersion : kCurrentVersion,
                                 "SystemRoot");
  std::string folder = root && !root->empty() ? *root : "C:\\WINDOWS";
  while (folder.size() > 3 && folder.back() == '\\')
    folder.pop_back();
  return folder;
}

std::string SystemDirectoryPath() {
  return WindowsDirectoryPath() + (ReadMachineVersion().nt ? "\\system32" : "\\SYSTEM");
}

std::string MachineComputerName() {
  if (auto name = ReadRegistryString(
          HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName",
          "ComputerName");
      name && !name->empty())
    return *name;
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  std::string name = FoldName(std::string(host).substr(0, std::string(host).find('.')));
  return name.substr(0, 15);
}

std::string LoggedOnUserName() {
  // NT keeps the logged-on user under Windows NT\CurrentVersion, 9x under Windows\CurrentVersion.
  for (const char* key : {"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
                          "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Winlogon"}) {
    auto name = ReadRegistryString(HKEY_LOCAL_MACHINE, key, "DefaultUserName");
    if (name && !name->empty())
      return *name;
  }
  // Wine names the user of the session only there.
  auto name = ReadRegistryString(HKEY_CURRENT_USER, "Volatile Environment", "USERNAME");
  if (name && !name->empty())
    return *name;
  const char* user = std::getenv("USER");
  return user && *user ? user : "Administrator";
}

}  // namespace win
