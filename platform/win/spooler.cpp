#include "platform/win/spooler.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/files.h"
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

namespace win {
namespace {

std::string EnvironmentOrOwn(const char* environment) {
  if (environment && *environment)
    return environment;
  return ReadMachineVersion().nt ? kNtEnvironment : k9xEnvironment;
}

// The printer driver folder of an environment, without the version.
std::optional<std::string> DriverDirectory(const std::string& environment) {
  if (!ReadMachineVersion().nt)
    return SystemDirectoryPath();
  for (const auto& known : kEnvironmentFolders) {
    if (NamesEqual(environment, known.environment))
      return SystemDirectoryPath() + "\\spool\\drivers\\" + known.folder;
  }
  return std::nullopt;
}

std::string BaseName(const std::string& path) {
  std::size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Moves `file` (a path, or a name in the driver folder) into `version_folder`; a file already
// there counts as moved.
bool MoveIntoVersionFolder(const std::string& driver_folder,
                           const std::string& version_folder,
                           const std::string& file) {
  std::string source = InFolder(driver_folder, file);
  std::string target = version_folder + "\\" + BaseName(file);
  if (GetFileAttributes(source.c_str()) != INVALID_FILE_ATTRIBUTES)
    return MoveFileEx(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
  if (GetFileAttributes(target.c_str()) != INVALID_FILE_ATTRIBUTES)
    return true;
  SetLastError(ERROR_FILE_NOT_FOUND);
  return false;
}

bool SetText(HKEY key,
             const char* name,
             const char* text,
             DWORD type = REG_SZ,
             std::size_t size = 0) {
  text = text ? text : "";
  if (size == 0)
    size = std::strlen(text) + 1;
  return RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>(size)) == ERROR_SUCCESS;
}

}  // namespace

BOOL GetPrinterDriverDirectory(const char* server,
                               const char* environment,
                               DWORD level,
                               BYTE* buffer,
                               DWORD size,
                               DWORD* needed) {
  if (server && *server) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  if (level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  auto folder = DriverDirectory(EnvironmentOrOwn(environment));
  if (!folder) {
    SetLastError(ERROR_INVALID_ENVIRONMENT);
    return FALSE;
  }
  const DWORD wanted = static_cast<DWORD>(folder->size() + 1);
  if (needed)
    *needed = wanted;
  if (!buffer || size < wanted) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, folder->c_str(), wanted);
  return TRUE;
}

BOOL AddPrinterDriver(const char* server, DWORD level, BYTE* info) {
  if (server && *server) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  if (level != 3) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  const auto* driver = reinterpret_cast<const DRIVER_INFO_3*>(info);
  if (!driver || !driver->pName || !*driver->pName || !driver->pDriverPath || !driver->pDataFile ||
      !driver->pConfigFile) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string environment = EnvironmentOrOwn(driver->pEnvironment);
  auto driver_folder = DriverDirectory(environment);
  auto version_folder = DriverFolder(environment, driver->cVersion);
  if (!driver_folder || !version_folder) {
    SetLastError(ERROR_INVALID_ENVIRONMENT);
    return FALSE;
  }
  std::vector<std::string> files = {driver->pDriverPath, driver->pDataFile, driver->pConfigFile};
  if (driver->pHelpFile && *driver->pHelpFile)
    files.push_back(driver->pHelpFile);
  std::vector<BYTE> dependent_list;
  for (const char* at = driver->pDependentFiles; at && *at; at += std::strlen(at) + 1) {
    files.push_back(at);
    std::string name = BaseName(at);
    dependent_list.insert(dependent_list.end(), name.begin(), name.end());
    dependent_list.push_back(0);
  }
  dependent_list.push_back(0);
  if (*version_folder != *driver_folder) {
    CreateDirectory(version_folder->c_str(), nullptr);
    for (const auto& file : files) {
      if (!MoveIntoVersionFolder(*driver_folder, *version_folder, file))
        return FALSE;
    }
  }

  std::string key_path = std::string(kEnvironmentsKey) + "\\" + environment + "\\Drivers\\";
  if (ReadMachineVersion().nt)
    key_path += kVersionPrefix + std::to_string(driver->cVersion) + "\\";
  key_path += driver->pName;
  HKEY key = nullptr;
  LONG result = RegCreateKeyEx(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                               nullptr, &key, nullptr);
  if (result != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(result));
    return FALSE;
  }
  const DWORD version = driver->cVersion;
  bool written =
      SetText(key, "Driver", BaseName(driver->pDriverPath).c_str()) &&
      SetText(key, "Data File", BaseName(driver->pDataFile).c_str()) &&
      SetText(key, "Configuration File", BaseName(driver->pConfigFile).c_str()) &&
      SetText(key, "Help File", BaseName(driver->pHelpFile ? driver->pHelpFile : "").c_str()) &&
      SetText(key, "Dependent Files", reinterpret_cast<const char*>(dependent_list.data()),
              REG_MULTI_SZ, dependent_list.size()) &&
      SetText(key, "Monitor", driver->pMonitorName) &&
      SetText(key, "Datatype", driver->pDefaultDataType) &&
      RegSetValueEx(key, "Version", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&version),
                    sizeof version) == ERROR_SUCCESS;
  RegCloseKey(key);
  if (!written) {
    SetLastError(ERROR_CANTWRITE);
    return FALSE;
  }
  return TRUE;
}

}  // namespace win
