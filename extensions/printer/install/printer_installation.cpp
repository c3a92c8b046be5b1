/*
 * Recreates local printers and printer connections from arguments split at "|". Both kinds first
 * ask the spooler directly; if it reports an unknown driver, the driver is installed from the INF
 * and the request repeated once. A connection that still fails is replaced by a desktop shortcut.
 * A separate helper copies the script library into the temporary folder.
 */
#include "extensions/printer/install/printer_installation.h"

#include <optional>
#include <vector>

#include "extensions/printer/driver/printer_driver_from_inf.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/library.h"
#include "platform/win/printers.h"
#include "platform/win/shell_folders.h"
#include "platform/win/system_info.h"
#include "shared/files/shortcut_file.h"
#include "shared/paths/file_path.h"
#include "shared/ui/resource_helpers.h"

namespace printer_install {
namespace {

constexpr char kNone[] = "NULL";
constexpr char kPrintProcessor[] = "WinPrint";
constexpr char kLibrary[] = "KYVPrinter.dll";
// The variable is left unexpanded in the icon location passed to the shortcut.
constexpr char kShellIcons[] = "%SystemRoot%\\system32\\shell32.dll";

std::string PartOf(const std::vector<std::string>& parts, std::size_t index) {
  return index < parts.size() ? parts[index] : std::string();
}

// A comment or share name: none for "NULL" or a missing part.
std::optional<std::string> OptionalPart(const std::vector<std::string>& parts, std::size_t index) {
  std::string part = PartOf(parts, index);
  if (part.empty() || part == kNone)
    return std::nullopt;
  return part;
}

// The name the INF gives the driver once it is installed from there.
std::optional<std::string> InstallDriverFromINF(const std::string& driver) {
  PrinterDriverFromINF from_inf(driver);
  if (!from_inf.Install())
    return std::nullopt;
  // This name can differ from the requested one, so a local printer must be added again under the
  // name returned here.
  return from_inf.driver_name();
}

// Adds the printer; ERROR_SUCCESS, else the spooler's error.
win::DWORD AddLocalPrinter(std::string name,
                           std::string driver,
                           std::string port,
                           std::optional<std::string> comment,
                           std::optional<std::string> share) {
  // PRINTER_INFO_2 takes pointers to writable text. This copy and the parameters taken by value
  // supply it and live until AddPrinter returns.
  std::string processor = kPrintProcessor;
  win::PRINTER_INFO_2 info{};
  info.pPrinterName = name.data();
  info.pShareName = share ? share->data() : nullptr;
  info.pPortName = port.data();
  info.pDriverName = driver.data();
  info.pComment = comment ? comment->data() : nullptr;
  info.pPrintProcessor = processor.data();
  // A share name alone does not share the printer; the attribute has to be set with it.
  info.Attributes = share ? win::PRINTER_ATTRIBUTE_SHARED : 0;
  win::HANDLE printer = win::AddPrinter(nullptr, 2, reinterpret_cast<win::BYTE*>(&info));
  if (!printer)
    return win::GetLastError();
  // This closes only the handle; the printer stays installed.
  win::ClosePrinter(printer);
  return win::ERROR_SUCCESS;
}

// The shell's printer icon: 49 on Windows NT 4, 60 on Windows 2000 and XP, else 0.
int PrinterIconIndex() {
  win::OSVERSIONINFO version{};
  // GetVersionEx fails unless the structure's size is filled in first. The platform test matters
  // too, as Windows 95 and 98 also report major version 4.
  version.dwOSVersionInfoSize = sizeof version;
  if (!win::GetVersionEx(&version) || version.dwPlatformId != win::VER_PLATFORM_WIN32_NT)
    return 0;
  if (version.dwMajorVersion == 4)
    return 49;
  return version.dwMajorVersion == 5 ? 60 : 0;
}

bool SaveReconnectShortcut(const std::string& printer_path, const std::string& driver) {
  char desktop[win::MAX_PATH] = {};
  if (!win::SHGetSpecialFolderPath(nullptr, desktop, win::CSIDL_DESKTOPDIRECTORY, win::FALSE))
    return false;
  ShortcutFile link(FilePath(std::string(desktop) + "\\Reconnect to " + driver + ".lnk"), false);
  // The chain stops at the first failing step, so the link is saved only with both its target and
  // its icon set.
  return link.Open() && link.SetTargetPath(printer_path) &&
         link.SetIconLocation(kShellIcons, PrinterIconIndex()) && link.Save();
}

}  // namespace

std::string InstallPrinter(const std::string& argument) {
  const std::vector<std::string> parts = TokenizeString(argument, "|");
  if (parts.empty())
    return kFailed;
  // "Office|Laser|LPT1:|NULL|Front" gives printer Office with driver Laser on LPT1:, no comment
  // and the share name Front. Missing parts read as empty text.
  const std::string name = PartOf(parts, 0);
  const std::string port = PartOf(parts, 2);
  const auto comment = OptionalPart(parts, 3);
  const auto share = OptionalPart(parts, 4);
  std::string driver = PartOf(parts, 1);
  switch (AddLocalPrinter(name, driver, port, comment, share)) {
    case win::ERROR_SUCCESS:
      return kInstalled;
    case win::ERROR_PRINTER_ALREADY_EXISTS:
      return kExists;
    case win::ERROR_UNKNOWN_PRINTER_DRIVER:
    // An invalid name is handled like an unknown driver: install the driver, then try again with
    // the INF's name for it. On this second try anything but success counts as failed.
    case win::ERROR_INVALID_PRINTER_NAME: {
      auto installed = InstallDriverFromINF(driver);
      if (installed && AddLocalPrinter(name, *installed, port, comment, share) == 0)
        return kInstalled;
      return kFailed;
    }
    default:
      return kFailed;
  }
}

std::string InstallNetworkPrinter(const std::string& argument) {
  const std::vector<std::string> parts = TokenizeString(argument, "|");
  if (parts.empty())
    return kFailed;
  const std::string path = PartOf(parts, 0);
  const std::string driver = PartOf(parts, 1);
  // The error must be read before any other call can replace it. The driver's returned name is not
  // used, because a connection is requested by path alone.
  bool connected = win::AddPrinterConnection(path.c_str());
  if (!connected && win::GetLastError() == win::ERROR_UNKNOWN_PRINTER_DRIVER &&
      InstallDriverFromINF(driver))
    connected = win::AddPrinterConnection(path.c_str());
  // A saved shortcut also counts as installed, so the outcome does not tell a connection from its
  // substitute.
  if (connected || SaveReconnectShortcut(path, driver))
    return kInstalled;
  return kFailed;
}

bool CopyLibraryToTemp(const std::string& program_folder) {
  auto library = win::LibraryFilePath((program_folder + "\\ScriptExtensions\\" + kLibrary).c_str());
  // Without a resolved source file there is nothing to copy, and the temporary folder is left
  // untouched.
  if (!library)
    return false;
  FilePath copy = FilePath::GetTempDirectory();
  copy.Append(win::LibraryFileName(kLibrary));
  // The last argument is CopyFile's "fail if exists"; false lets the copy overwrite an earlier
  // one.
  return win::CopyFile(library->c_str(), copy.GetString().c_str(), win::FALSE) != win::FALSE;
}

}  // namespace printer_install
