#include "platform/win/shares.h"

#include "platform/win/file_name.h"
#include "platform/win/machine_info.h"
#include "platform/win/registry.h"
#include "platform/win/registry_values.h"

namespace win {
namespace {

constexpr char kNtShares[] = "SYSTEM\\CurrentControlSet\\Services\\LanmanServer\\Shares";
constexpr char kNineShares[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Network\\LanMan";

// The "Path=" line of a share's REG_MULTI_SZ description.
std::optional<std::string> PathLine(const RegistryData& data) {
  std::string all(data.bytes.begin(), data.bytes.end());
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos)
      end = all.size();
    std::string_view line(all.data() + start, end - start);
    if (line.size() > 5 && NamesEqual(line.substr(0, 5), "Path="))
      return std::string(line.substr(5));
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

bool IsLocalServer(std::string_view server) {
  return NamesEqual(server, MachineComputerName()) || NamesEqual(server, "localhost") ||
         server == "127.0.0.1";
}

std::optional<std::string> ShareFolderPath(std::string_view share) {
  std::string name(share);
  if (name.size() == 2 && name[1] == '$' && FoldNameChar(name[0]) >= 'A' &&
      FoldNameChar(name[0]) <= 'Z')
    return std::string(1, FoldNameChar(name[0])) + ":\\";
  if (NamesEqual(name, "ADMIN$"))
    return WindowsDirectoryPath();
  for (const auto& [value_name, data] : ReadRegistryValues(HKEY_LOCAL_MACHINE, kNtShares)) {
    if (NamesEqual(value_name, name) && data.type == REG_MULTI_SZ)
      return PathLine(data);
  }
  std::string nine_key = std::string(kNineShares) + "\\" + name;
  return ReadRegistryString(HKEY_LOCAL_MACHINE, nine_key.c_str(), "Path");
}

}  // namespace win
