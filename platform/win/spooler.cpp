#include "platform/win/spooler.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/machine_info.h"
#include "platform/win/registry.h"
#include "platform/win/registry_values.h"

namespace win {
namespace {

constexpr char kEnvironmentsKey[] = "System\\CurrentControlSet\\Control\\Print\\Environments";
constexpr char kNtEnvironment[] = "Windows NT x86";
constexpr char k9xEnvironment[] = "Windows 4.0";
constexpr char kVersionPrefix[] = "Version-";

struct EnvironmentFolder {
  const char* environment;
  const char* folder;  // below "<system>\spool\drivers"
};
constexpr EnvironmentFolder kEnvironmentFolders[] = {{kNtEnvironment, "W32X86"},
                                                     {k9xEnvironment, "WIN40"}};

struct Driver {
  DWORD version = 0;
  std::string name;
  std::string environment;
  std::string driver_path;
  std::string data_file;
  std::string config_file;
  std::string help_file;
  std::vector<std::string> dependent_files;
  std::string monitor;
  std::string data_type;
};

bool NamesEqual(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The folder of a driver's files: the system folder on 9x, else the environment's folder of the
// spool and in it the version's.
std::optional<std::string> DriverFolder(const std::string& environment, DWORD version) {
  if (!ReadMachineVersion().nt)
    return SystemDirectoryPath();
  for (const auto& known : kEnvironmentFolders) {
    if (NamesEqual(environment, known.environment))
      return SystemDirectoryPath() + "\\spool\\drivers\\" + known.folder + "\\" +
             std::to_string(version);
  }
  return std::nullopt;
}

std::string InFolder(const std::string& folder, const std::string& file) {
  if (file.empty() || file.find('\\') != std::string::npos)
    return file;
  return folder + "\\" + file;
}

std::vector<std::string> MultiString(const std::vector<BYTE>& bytes) {
  std::vector<std::string> texts;
  std::size_t at = 0;
  while (at < bytes.size() && bytes[at] != 0) {
    std::size_t end = at;
    while (end < bytes.size() && bytes[end] != 0)
      ++end;
    texts.emplace_back(bytes.begin() + at, bytes.begin() + end);
    at = end + 1;
  }
  return texts;
}

Driver ReadDriver(const std::string& key,
                  const std::string& name,
                  const std::string& environment,
                  DWORD version) {
  auto text = [&](const char* value) {
    return ReadRegistryString(HKEY_LOCAL_MACHINE, key.c_str(), value).value_or("");
  };
  Driver driver;
  driver.version = ReadRegistryDword(HKEY_LOCAL_MACHINE, key.c_str(), "Version").value_or(version);
  const std::string folder = DriverFolder(environment, driver.version).value_or("");
  driver.name = name;
  driver.environment = environment;
  driver.driver_path = InFolder(folder, text("Driver"));
  driver.data_file = InFolder(folder, text("Data File"));
  driver.config_file = InFolder(folder, text("Configuration File"));
  driver.help_file = InFolder(folder, text("Help File"));
  if (auto files = ReadRegistryValue(HKEY_LOCAL_MACHINE, key.c_str(), "Dependent Files")) {
    for (const auto& file : MultiString(files->bytes))
      driver.dependent_files.push_back(InFolder(folder, file));
  }
  driver.monitor = text("Monitor");
  driver.data_type = text("Datatype");
  return driver;
}

// Every driver of an environment: those of its "Version-N" keys, and on 9x those kept directly
// below "Drivers".
std::vector<Driver> ReadDrivers(const std::string& environment) {
  const std::string drivers_key = std::string(kEnvironmentsKey) + "\\" + environment + "\\Drivers";
  std::vector<Driver> drivers;
  for (const auto& sub_key : ReadRegistrySubkeys(HKEY_LOCAL_MACHINE, drivers_key.c_str())) {
    const std::string key = drivers_key + "\\" + sub_key;
    if (sub_key.rfind(kVersionPrefix, 0) != 0) {
      drivers.push_back(ReadDriver(key, sub_key, environment, 0));
      continue;
    }
    const DWORD version = static_cast<DWORD>(
        std::strtoul(sub_key.c_str() + std::strlen(kVersionPrefix), nullptr, 10));
    for (const auto& name : ReadRegistrySubkeys(HKEY_LOCAL_MACHINE, key.c_str()))
      drivers.push_back(ReadDriver(key + "\\" + name, name, environment, version));
  }
  return drivers;
}

bool IsKnownEnvironment(const std::string& environment) {
  for (const auto& known : kEnvironmentFolders) {
    if (NamesEqual(environment, known.environment))
      return true;
  }
  return false;
}

// Lays out the level-3 records, then their texts, in `buffer`.
class DriverInfoWriter {
 public:
  DriverInfoWriter(BYTE* buffer, std::size_t records)
      : buffer_(buffer), text_at_(records * sizeof(DRIVER_INFO_3)) {}

  void Write(std::size_t index, const Driver& driver) {
    DRIVER_INFO_3 info{};
    info.cVersion = driver.version;
    info.pName = Text(driver.name);
    info.pEnvironment = Text(driver.environment);
    info.pDriverPath = Text(driver.driver_path);
    info.pDataFile = Text(driver.data_file);
    info.pConfigFile = Text(driver.config_file);
    info.pHelpFile = Text(driver.help_file);
    info.pDependentFiles = List(driver.dependent_files);
    info.pMonitorName = Text(driver.monitor);
    info.pDefaultDataType = Text(driver.data_type);
    std::memcpy(buffer_ + index * sizeof info, &info, sizeof info);
  }

  static std::size_t SizeOf(const Driver& driver) {
    std::size_t size = sizeof(DRIVER_INFO_3) + driver.name.size() + driver.environment.size() +
                       driver.driver_path.size() + driver.data_file.size() +
                       driver.config_file.size() + driver.help_file.size() + driver.monitor.size() +
                       driver.data_type.size() + 8;
    for (const auto& file : driver.dependent_files)
      size += file.size() + 1;
    return size + 1;
  }

 private:
  char* Text(const std::string& text) {
    char* at = reinterpret_cast<char*>(buffer_ + text_at_);
    std::memcpy(at, text.c_str(), text.size() + 1);
    text_at_ += text.size() + 1;
    return at;
  }
  char* List(const std::vector<std::string>& texts) {
    char* at = reinterpret_cast<char*>(buffer_ + text_at_);
    for (const auto& text : texts)
      Text(text);
    buffer_[text_at_++] = 0;
    return at;
  }

  BYTE* buffer_;
  std::size_t text_at_;
};

}  // namespace

BOOL EnumPrinterDrivers(const char* server,
                        const char* environment,
                        DWORD level,
                        BYTE* buffer,
                        DWORD size,
                        DWORD* needed,
                        DWORD* returned) {
  if (!needed || !returned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *needed = 0;
  *returned = 0;
  if (server && *server) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  if (level != 3) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  const std::string chosen = environment && *environment ? environment
                             : ReadMachineVersion().nt   ? kNtEnvironment
                                                         : k9xEnvironment;
  if (!IsKnownEnvironment(chosen)) {
    SetLastError(ERROR_INVALID_ENVIRONMENT);
    return FALSE;
  }
  const auto drivers = ReadDrivers(chosen);
  std::size_t total = 0;
  for (const auto& driver : drivers)
    total += DriverInfoWriter::SizeOf(driver);
  *needed = static_cast<DWORD>(total);
  if (!buffer || size < total) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  DriverInfoWriter writer(buffer, drivers.size());
  for (std::size_t i = 0; i < drivers.size(); ++i)
    writer.Write(i, drivers[i]);
  *returned = static_cast<DWORD>(drivers.size());
  return TRUE;
}

}  // namespace win
