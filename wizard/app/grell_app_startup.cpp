// The application object's start-up and shut-down: the program's half of CGrellApp.
#include "platform/com/runtime.h"
#include "platform/net/winsock.h"
#include "platform/res/afx_resource.h"
#include "platform/ui/app.h"
#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/library.h"
#include "platform/win/shutdown.h"
#include "platform/win/sync.h"
#include "platform/win/window.h"
#include "shared/files/component_folder_access.h"
#include "shared/paths/file_path.h"
#include "shared/process/security_token.h"
#include "shared/ui/resource_helpers.h"
#include "shared/values/value_property_manager.h"
#include "wizard/app/eula_dlg.h"
#include "wizard/app/grell_clsid_validator.h"
#include "wizard/app/grell_sheet.h"
#include "wizard/app/grell_splash.h"
#include "wizard/core/grell_app.h"
#include "wizard/core/grell_options_manager.h"
#include "wizard/core/grell_pre_processing.h"
#include "wizard/core/grell_ui_command_manager.h"

namespace {

constexpr char kInstanceMutex[] = "{96A8D8C6-BA23-4b51-9E66-A489DF9BB90B}";
constexpr char kResourceLibrary[] = "VRNLProResource.dll";
constexpr char kComponentFolder[] = "Components";
constexpr char kHelpFile[] = "VarnellTanPro.hlp";
constexpr win::UINT kAppName = 8000;
constexpr win::UINT kComponentsMissing = 1013;
constexpr win::WORD kWinsockVersion = 0x0101;

// The resource library's own handle, as its export gives it; null when it cannot be loaded.
win::HINSTANCE LoadResourceLibrary() {
  // The library stays loaded, because resources are read from it for as long as the program runs.
  const win::HMODULE library = win::LoadLibrary(kResourceLibrary);
  if (!library)
    return nullptr;
  using Instance = win::HINSTANCE (*)();
  const auto instance =
      reinterpret_cast<Instance>(win::GetProcAddress(library, "GrellResourceInstance"));
  // Without the export, the module handle itself serves for the resources.
  return instance ? instance() : library;
}

}  // namespace

void CGrellApp::FindProgramFolder() {
  char module[win::MAX_PATH] = {};
  win::GetModuleFileName(nullptr, module, sizeof module);
  FilePath folder = FilePath(module).GetParent();
  // A path of any other kind is forced to drive-absolute, so later paths built on the folder do
  // not depend on the current directory.
  if (folder.GetKind() != FilePath::kDriveAbsolute && folder.GetKind() != FilePath::kUNC)
    folder.SetKind(FilePath::kDriveAbsolute);
  program_folder_ = folder.GetString();
}

void CGrellApp::RegisterComponents() {
  Talvora::ComponentFolderAccess(FilePath(FilePath(program_folder_), kComponentFolder))
      .Register(false, Talvora::ComponentFolderAccess::kInProcess);
}

bool CGrellApp::IsOnlyInstance() {
  // CreateMutex gives a valid handle even when the name exists, so only the last error tells the
  // cases apart, and it must be read before another call changes it. The handle is held until
  // ExitInstance, which keeps the name alive for later instances to find.
  instance_mutex_ = win::CreateMutex(nullptr, win::TRUE, kInstanceMutex);
  return win::GetLastError() != win::ERROR_ALREADY_EXISTS;
}

void CGrellApp::ActivateRunningInstance() {
  // The other instance is found by its exact window title; when none matches or the window is
  // hidden, nothing happens.
  const win::HWND running = win::FindWindow(nullptr, LoadResourceString(kAppName).c_str());
  if (running && win::IsWindowVisible(running)) {
    win::ShowWindow(running, win::SW_SHOW);
    win::BringWindowToTop(running);
    win::SetForegroundWindow(running);
  }
}

bool CGrellApp::CheckRequiredComponents() {
  // Only a missing required class stops the start; other results let it go on.
  if (GrellCLSIDValidator().Validate() != CLSIDValidator::kRequiredMissing)
    return true;
  mfc::AfxMessageBox(kComponentsMissing, win::MB_OK);
  return false;
}

// Each path returns false: the wizard runs in its own modal loop, and in MFC false skips the main
// message loop and goes on to ExitInstance.
bool CGrellApp::InitInstance(const std::string& command_line) {
  win::CoInitialize(nullptr);
  // Set before the splash so that it and the later strings can come from the library; if loading
  // fails, the default resources stay in use.
  if (const win::HINSTANCE resources = LoadResourceLibrary())
    mfc::AfxSetResourceHandle(resources);
  GrellSplash::Enable(true);
  GrellSplash::Show(nullptr);
  // The component folder and the help file path are both built on this folder, so it has to be
  // found first.
  FindProgramFolder();
  RegisterComponents();
  if (!IsOnlyInstance()) {
    ActivateRunningInstance();
    return false;
  }
  if (!CheckRequiredComponents())
    return false;
  ui::SetAppName(LoadResourceString(kAppName));
  ui::SetHelpFilePath(FilePath(FilePath(program_folder_), kHelpFile).GetString());
  win::WSADATA winsock{};
  win::WSAStartup(kWinsockVersion, &winsock);
  command_line_ = command_line;
  GrellSplash::Close();

  GrellPreProcessing configuration(command_line_, bag_.get(), &task_runner_);
  // Stops both when the configuration fails and when it ran but asks for no wizard.
  if (!configuration.Run() || !configuration.ShouldShowWizard())
    return false;
  // The temporary dies at the end of this condition, so the answer is stored before the wizard
  // opens.
  if (!EulaDlg().Run())
    return false;
  sheet_ = std::make_unique<GrellSheet>(bag_.get(), nullptr);
  // Pages reach their sheet through the main window, so this has to precede DoModal.
  ui::SetMainWindow(sheet_.get());
  sheet_->DoModal();
  return false;
}

int CGrellApp::ExitInstance() {
  state_ = GrellStatePtr();
  // Cleared before the sheet is destroyed, so that a lookup of the main window cannot meet a dead
  // object.
  ui::SetMainWindow(nullptr);
  // A GrellPage unregisters its command as it is destroyed, so the sheet goes before commands_.
  sheet_.reset();
  commands_.reset();
  bag_.reset();
  if (instance_mutex_) {
    win::CloseHandle(instance_mutex_);
    instance_mutex_ = nullptr;
  }
  CancelDriver();
  GrellOptionsManager::ReleaseInstance();
  task_runner_.Clear();
  // COM objects have to be released before COM is closed, hence after the resets above.
  win::CoUninitialize();
  RestartWindowsIfRequested();
  return 0;
}

void CGrellApp::RestartWindowsIfRequested() {
  if (!restart_requested)
    return;
  // The first try needs no privilege change where the right is already enabled; only a missing
  // privilege leads to the second try.
  if (win::ExitWindowsEx(win::EWX_REBOOT, 0) ||
      win::GetLastError() != win::ERROR_PRIVILEGE_NOT_HELD)
    return;
  Talvora::SecurityToken token;
  if (!token.Open())
    return;
  bool was_enabled = false;
  if (!token.SetPrivilege("SeShutdownPrivilege", true, &was_enabled))
    return;
  win::ExitWindowsEx(win::EWX_REBOOT, 0);
  // ExitWindowsEx returns once the shutdown has begun, so the privilege can be put back to its
  // former state.
  token.SetPrivilege("SeShutdownPrivilege", was_enabled);
}
