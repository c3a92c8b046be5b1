// The files of the installed printer drivers, listed for the script in an INI file of the Windows
// folder.
#include <string>
#include <vector>

#include "extensions/common/script_export.h"
#include "platform/win/files.h"
#include "platform/win/profile.h"
#include "platform/win/spooler.h"
#include "platform/win/system_info.h"

namespace {

constexpr char kSection[] = "Dependant Files";

std::string PrintersIniPath() {
  char folder[win::MAX_PATH] = {};
  win::UINT length = win::GetWindowsDirectory(folder, sizeof folder);
  if (length == 0 || length >= sizeof folder)
    return "";
  return std::string(folder) + "\\KYVPrinters.ini";
}

// The level-3 records of every driver; empty when the spooler answers nothing.
std::vector<win::BYTE> DriverRecords(win::DWORD* count) {
  win::DWORD needed = 0;
  *count = 0;
  win::EnumPrinterDrivers(nullptr, nullptr, 3, nullptr, 0, &needed, count);
  std::vector<win::BYTE> records(needed);
  if (needed == 0 ||
      !win::EnumPrinterDrivers(nullptr, nullptr, 3, records.data(), needed, &needed, count)) {
    *count = 0;
    records.clear();
  }
  return records;
}

}  // namespace

// Keys are the driver's index followed by a file number that runs on across the drivers.
KYV_SCRIPT_EXPORT int GetPrinters(const char*) {
  const std::string ini = PrintersIniPath();
  if (ini.empty())
    return 0;
  win::DeleteFile(ini.c_str());
  win::DWORD count = 0;
  std::vector<win::BYTE> records = DriverRecords(&count);
  const auto* drivers = reinterpret_cast<const win::DRIVER_INFO_3*>(records.data());
  int file_number = 1;
  for (win::DWORD index = 0; index < count; ++index) {
    for (const char* file = drivers[index].pDependentFiles; file && *file;
         file += std::char_traits<char>::length(file) + 1) {
      const std::string key = std::to_string(index) + std::to_string(file_number++);
      win::WritePrivateProfileString(kSection, key.c_str(), file, ini.c_str());
    }
  }
  return 0;
}
