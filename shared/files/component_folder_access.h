// Registers or unregisters every server library of one folder: in process, by calling each
// library's registration entry point, or by running the system's registration tool on it.
#ifndef SHARED_FILES_COMPONENT_FOLDER_ACCESS_H_
#define SHARED_FILES_COMPONENT_FOLDER_ACCESS_H_

#include "platform/win/types.h"
#include "shared/paths/file_path.h"

namespace Talvora {

class ComponentFolderAccess {
 public:
  enum Mode {
    kRegistrationTool = 0,  // "regsvr32.exe /s" on each library, waited for
    kInProcess = 1,         // DllRegisterServer or DllUnregisterServer of each library
  };

  explicit ComponentFolderAccess(const FilePath& folder);
  virtual ~ComponentFolderAccess();

  // True when the folder exists and every library in it was handled. A failure does not stop
  // the walk; the last error is that of the last failure that set one (another mode:
  // ERROR_INVALID_PARAMETER).
  virtual bool Register(bool unregister, int mode);
  win::DWORD GetLastError() const { return last_error_; }

  // "regsvr32.exe" beside the running program, else in the system folder; empty when neither
  // exists.
  static FilePath FindRegistrationTool();

 private:
  bool RegisterInProcess(const FilePath& library, bool unregister);
  bool RegisterWithTool(const FilePath& library, bool unregister);

  FilePath folder_;
  win::DWORD last_error_ = 0;
};

}  // namespace Talvora

#endif  // SHARED_FILES_COMPONENT_FOLDER_ACCESS_H_
