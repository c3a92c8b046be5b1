// The printers of the machine as the spooler keeps them in its registry
// ("Control\Print\Printers\<name>"), and the user's connections to printers that other machines
// of this host share ("HKCU\Printers\Connections\,,<server>,<printer>").
#ifndef PLATFORM_WIN_PRINTERS_H_
#define PLATFORM_WIN_PRINTERS_H_

#include "platform/win/types.h"

namespace win {

struct PRINTER_INFO_2 {
  char* pServerName;
  char* pPrinterName;
  char* pShareName;
  char* pPortName;
  char* pDriverName;
  char* pComment;
  char* pLocation;
  void* pDevMode;
  char* pSepFile;
  char* pPrintProcessor;
  char* pDatatype;
  char* pParameters;
  void* pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};

inline constexpr DWORD PRINTER_ATTRIBUTE_QUEUED = 0x1;
inline constexpr DWORD PRINTER_ATTRIBUTE_DIRECT = 0x2;
inline constexpr DWORD PRINTER_ATTRIBUTE_DEFAULT = 0x4;
inline constexpr DWORD PRINTER_ATTRIBUTE_SHARED = 0x8;
inline constexpr DWORD PRINTER_ATTRIBUTE_NETWORK = 0x10;
inline constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x40;

// The spooler's key of the machine's printers, below HKEY_LOCAL_MACHINE.
inline constexpr char kPrintersKey[] = "System\\CurrentControlSet\\Control\\Print\\Printers";

// Level 2, local machine: records the printer and returns a handle to it (close it with
// ClosePrinter). Null with ERROR_INVALID_PRINTER_NAME for an empty name or one holding "\" or
// ",", ERROR_PRINTER_ALREADY_EXISTS when a printer of that name is there (it is left as it is),
// ERROR_UNKNOWN_PRINTER_DRIVER when no driver of that name is installed for the machine's
// environment, ERROR_UNKNOWN_PORT for no port, ERROR_INVALID_SHARENAME for a shared printer
// without share name.
HANDLE AddPrinter(const char* server, DWORD level, BYTE* info);
BOOL ClosePrinter(HANDLE printer);

// Connects the user to "\\server\printer", a printer (by share name or printer name) that the
// machine of this host with that computer name shares; its driver must be installed here. A
// connection already made counts as made. ERROR_INVALID_PRINTER_NAME when there is no such
// machine or shared printer, ERROR_UNKNOWN_PRINTER_DRIVER when its driver is not installed here,
// ERROR_NETWORK_UNREACHABLE when the machine's network cannot be reached.
BOOL AddPrinterConnection(const char* name);

}  // namespace win

#endif  // PLATFORM_WIN_PRINTERS_H_
