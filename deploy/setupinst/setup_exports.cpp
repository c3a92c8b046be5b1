/*
 * Gives the setup program a plain C interface: each export turns its work into an int or a filled
 * buffer. The two uninstallation exports hand over to the removal code, the library checks to the
 * version check, and the rest call the system directly.
 */
#include "deploy/setupinst/setup_exports.h"

#include <cstdio>
#include <cstring>

#include "deploy/setupinst/library_version_check.h"
#include "deploy/setupinst/program_removal.h"
#include "deploy/setupinst/settings_removal.h"
#include "platform/res/resource.h"
#include "platform/ui/user.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/library.h"
#include "platform/win/shell_execute.h"
#include "platform/win/sync.h"
#include "shared/files/file_version_info.h"

namespace {

// The library finds itself by the name the setup program loads it by.
constexpr char kLibraryName[] = "VarnellTanInst.dll";
// Made by the self-extracting shell before it starts the library installer.
constexpr char kInstallerEvent[] = "LibInstallerEvent";

}  // namespace

int UninstInitialize() {
  setupinst::RemoveProgramTraces();
  return 0;
}

int UninstUnInitialize() {
  // Two 16-bit numbers and a dot need at most 12 bytes with the ending null, as in "65535.65535".
  char version[32] = {};
  // Without a readable version there is no key name to build, so no settings are removed.
  if (GetKYVVersionString(version))
    setupinst::RemoveProgramSettings(version);
  return 0;
}

int NeededLibsUpToDate() {
  return setupinst::NeededLibrariesUpToDate() ? 1 : 0;
}

int LibsUpToDate() {
  return NeededLibsUpToDate();
}

int SignalCompletion() {
  // OpenEvent never creates the event, so a call made before the event exists returns 0.
  win::HANDLE event = win::OpenEvent(win::EVENT_MODIFY_STATE, win::FALSE, kInstallerEvent);
  if (!event)
    return 0;
  bool set = win::SetEvent(event);
  win::CloseHandle(event);
  return set ? 1 : 0;
}

int GotoScriptDownloadSite(const char* target) {
  if (!target)
    return 0;
  auto result = reinterpret_cast<win::INT_PTR>(
      win::ShellExecute(nullptr, nullptr, target, nullptr, nullptr, win::SW_SHOWNORMAL));
  // ShellExecute reports success by a value above 32; lower values are error codes.
  return result > 32 ? -1 : 0;
}

int GetKYVVersionString(char* buffer) {
  if (!buffer)
    return 0;
  FileVersionInfo info(kLibraryName);
  if (!info.Load())
    return 0;
  win::DWORD version = info.GetFixedInfo().dwFileVersionMS;
  // The high word is the major part and the low word the minor: 0x0004000A gives "4.10".
  std::sprintf(buffer, "%d.%d", static_cast<int>(version >> 16),
               static_cast<int>(version & 0xFFFF));
  return 1;
}

int RenameDirectory(const char* old_path, const char* new_path) {
  if (!old_path || !new_path)
    return 0;
  return win::MoveFile(old_path, new_path) ? 1 : 0;
}

void LoadInstString(unsigned int id, char* buffer) {
  win::HMODULE module = win::GetModuleHandle(kLibraryName);
  if (module && buffer)
    win::LoadString(module, id, buffer, kInstStringBufferSize);
}
