// The printers of the source machine recreated on the destination: a local printer with its
// port, comment and share name, or a connection to a printer another machine shares. A driver
// the spooler lacks is installed from the system printer INF and the printer tried again.
#ifndef EXTENSIONS_PRINTER_INSTALL_PRINTER_INSTALLATION_H_
#define EXTENSIONS_PRINTER_INSTALL_PRINTER_INSTALLATION_H_

#include <string>

namespace printer_install {

// The outcomes, as the script reads them from "Successful Install".
inline constexpr char kInstalled[] = "true";
inline constexpr char kExists[] = "exists";
inline constexpr char kFailed[] = "false";

// "printer|driver|port|comment|share"; "NULL" or a missing part gives no comment or share. A
// printer of that name already there is left as it is ("exists").
std::string InstallPrinter(const std::string& argument);
// "\\server\printer|driver". A connection that cannot be made leaves the shortcut
// "Reconnect to <driver>.lnk" to the printer on the user's desktop instead.
std::string InstallNetworkPrinter(const std::string& argument);
// Copies the library that LoadLibrary of "<program_folder>\ScriptExtensions\KYVPrinter.dll"
// loads into the temporary folder, where LoadLibrary of "<temp>\KYVPrinter.dll" finds it,
// replacing an older copy. False when nothing was copied.
bool CopyLibraryToTemp(const std::string& program_folder);

}  // namespace printer_install

#endif  // EXTENSIONS_PRINTER_INSTALL_PRINTER_INSTALLATION_H_
