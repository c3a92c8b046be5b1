// The print spooler of the machine: printer drivers kept where the spooler keeps them, in the
// registry (per environment and, on the NT family, per driver version) with their files in the
// printer driver folder of the environment.
#ifndef PLATFORM_WIN_SPOOLER_H_
#define PLATFORM_WIN_SPOOLER_H_

#include "platform/win/types.h"

namespace win {

struct DRIVER_INFO_3 {
  DWORD cVersion;
  char* pName;
  char* pEnvironment;
  char* pDriverPath;
  char* pDataFile;
  char* pConfigFile;
  char* pHelpFile;
  char* pDependentFiles;  // full paths, each ended by a NUL, the list by another
  char* pMonitorName;
  char* pDefaultDataType;
};

// Level 3 only, on the local machine (`server` null or empty); `environment` null means the
// machine's own ("Windows NT x86" on the NT family, "Windows 4.0" on 9x). The records, then the
// texts they point at, in `buffer`; FALSE with ERROR_INSUFFICIENT_BUFFER and *needed set when it
// is too small, ERROR_INVALID_ENVIRONMENT for an environment the spooler does not know.
BOOL EnumPrinterDrivers(const char* server,
                        const char* environment,
                        DWORD level,
                        BYTE* buffer,
                        DWORD size,
                        DWORD* needed,
                        DWORD* returned);

// The folder a driver's files are put in before AddPrinterDriver (level 1, local machine): the
// environment's folder of the spool on the NT family, the system folder on 9x.
BOOL GetPrinterDriverDirectory(const char* server,
                               const char* environment,
                               DWORD level,
                               BYTE* buffer,
                               DWORD size,
                               DWORD* needed);

// Level 3, local machine. Files named without a folder are taken from the printer driver folder
// and moved into the folder of the driver's version, where they replace older copies; the driver
// is recorded under its environment and version. ERROR_FILE_NOT_FOUND when a file is in neither.
BOOL AddPrinterDriver(const char* server, DWORD level, BYTE* info);

}  // namespace win

#endif  // PLATFORM_WIN_SPOOLER_H_
