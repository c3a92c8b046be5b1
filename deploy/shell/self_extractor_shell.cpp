/*
 * Drives a self-extracting file from start to exit code. RunExtractorShell takes the instance
 * mutex, lets Prepare settle the payload's path, first step and extraction folder, then runs
 * Extract on a worker thread while the main thread serves the status dialog. Only after joining
 * the worker does it call RunPrograms, which reads the lists Extract stored. RunOnce values
 * written around the launches let a restart of Windows resume the list and remove the folder. A
 * failed Extract clears `usable_`, which makes RunPrograms return at once.
 */
#include "deploy/shell/self_extractor_shell.h"

#include <cstdio>
#include <thread>

#include "deploy/shell/run_step.h"
#include "deploy/shell/shell_dialogs.h"
#include "engine/kyvfile/self_extractor.h"
#include "engine/kyvfile/vrnl_spanning_ui.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/file.h"
#include "platform/ui/app.h"
#include "platform/ui/user.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/message.h"
#include "platform/win/process.h"
#include "platform/win/registry.h"
#include "platform/win/shell_execute.h"
#include "platform/win/shell_file_operation.h"
#include "platform/win/sync.h"
#include "platform/win/system_info.h"
#include "platform/win/thread.h"
#include "platform/win/waitable.h"
#include "shared/files/shell_access.h"
#include "shared/files/volume_access.h"
#include "shared/paths/file_path.h"

namespace extractorshell {

namespace {

// The name does not depend on the file or its path, so shells of different self-extracting files
// exclude each other too.
constexpr char kInstanceMutex[] = "76A07FE1-75EB-4073-8BF4-3C712AEF0341";
constexpr char kLibraryInstallerEvent[] = "LibInstallerEvent";
constexpr char kRunOnceKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr char kPickupValue[] = "PickupSFX";
constexpr char kCleanupValue[] = "CleanupSFX";

bool FileExists(const std::string& path) {
  const win::DWORD attributes = win::GetFileAttributes(path.c_str());
  return attributes != win::INVALID_FILE_ATTRIBUTES &&
         !(attributes & win::FILE_ATTRIBUTE_DIRECTORY);
}

// The temporary folder, or the Windows folder when there is none.
std::string TemporaryFolder() {
  const std::string temp = FilePath::GetTempDirectory().GetString();
  return temp.empty() ? FilePath::GetWindowsDirectory().GetString() : temp;
}

// A folder "Extract<suffix>" made anew in `base`, so that no earlier run's files (or files
// planted there) are ever run or removed; empty when none could be made.
std::string MakeNewExtractionFolder(const std::string& base) {
  if (base.empty() || !FilePath(base).CreateDirectory())
    return std::string();
  const win::DWORD process = win::GetCurrentProcessId();
  // For process 0x1A4 and a tick remainder of 0x02F the first name is "Extract1A402F". The attempt
  // number is added to the tick count, so a name already in use leads on to others.
  for (win::DWORD attempt = 0; attempt < 1000; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "Extract%lX%03lX", static_cast<unsigned long>(process),
                  static_cast<unsigned long>(attempt + (win::GetTickCount() & 0xFFF)));
    const std::string folder = base + "\\" + name;
    // CreateDirectory fails for a folder that exists, and that is what guarantees a new one;
    // testing for existence first would leave a gap between the test and the creation.
    if (win::CreateDirectory(folder.c_str(), nullptr))
      return folder;
    // Another name helps only against a collision; any other error ends the attempts.
    if (win::GetLastError() != win::ERROR_ALREADY_EXISTS)
      break;
  }
  return std::string();
}

bool IsWindows9x() {
  win::OSVERSIONINFO version{};
  // GetVersionEx fails unless the size is filled in first. A failed call counts as not Windows 9x,
  // which selects the cmd.exe form of the clean-up command.
  version.dwOSVersionInfoSize = sizeof version;
  return win::GetVersionEx(&version) && version.dwPlatformId == win::VER_PLATFORM_WIN32_WINDOWS;
}

ShellFolders FoldersOf(const std::string& this_file, const std::string& extraction) {
  return ShellFolders{this_file, extraction, FilePath::GetWindowsDirectory().GetString(),
                      FilePath::GetSystemDirectory().GetString()};
}

// A REG_SZ value with its terminating NUL counted; a null key writes nothing.
bool SetText(win::HKEY key, const char* name, const std::string& text) {
  return key && win::RegSetValueEx(key, name, 0, win::REG_SZ,
                                   reinterpret_cast<const win::BYTE*>(text.c_str()),
                                   static_cast<win::DWORD>(text.size() + 1)) == win::ERROR_SUCCESS;
}

void DeleteValue(win::HKEY key, const char* name) {
  if (key)
    win::RegDeleteValue(key, name);
}

}  // namespace

SelfExtractorShell::SelfExtractorShell(std::string command_line, std::string module_path)
    : command_line_(std::move(command_line)), module_path_(std::move(module_path)) {}

SelfExtractorShell::~SelfExtractorShell() {
  // Both calls do nothing when their handle is already null, so it does no harm that
  // RunExtractorShell has released the mutex before.
  CloseLaunchedProcess();
  ReleaseInstanceMutex();
}

// Must run before CreateInstanceMutex, which gives up at once when the mutex exists instead of
// waiting for it.
void SelfExtractorShell::WaitForPreviousInstance() {
  win::HANDLE previous = win::OpenMutex(win::SYNCHRONIZE, win::FALSE, kInstanceMutex);
  if (!previous)
    return;
  const win::DWORD waited = win::WaitForSingleObject(previous, win::INFINITE);
  // An abandoned mutex, whose owning thread ended without releasing it, also passes to the waiter,
  // so both results need the release.
  if (waited == win::WAIT_OBJECT_0 || waited == win::WAIT_ABANDONED_0)
    win::ReleaseMutex(previous);
  win::CloseHandle(previous);
}

bool SelfExtractorShell::CreateInstanceMutex() {
  // The calling thread becomes the owner, and a mutex can be released only by its owner: creation
  // and ReleaseInstanceMutex belong on the same thread.
  win::HANDLE mutex = win::CreateMutex(nullptr, win::TRUE, kInstanceMutex);
  if (!mutex)
    return false;
  // CreateMutex also succeeds for an existing name and hands out a handle to that mutex; only the
  // last error tells the cases apart, so it is read before any other call.
  if (win::GetLastError() == win::ERROR_ALREADY_EXISTS) {
    win::CloseHandle(mutex);
    return false;
  }
  instance_mutex_ = mutex;
  return true;
}

void SelfExtractorShell::ReleaseInstanceMutex() {
  if (!instance_mutex_)
    return;
  win::ReleaseMutex(instance_mutex_);
  win::CloseHandle(instance_mutex_);
  instance_mutex_ = nullptr;
}

bool SelfExtractorShell::Prepare() {
  if (IsRestarted()) {
    bool invalid = false;
    // The restart path is taken first because taking it drops everything up to its closing quote;
    // the step and folder switches behind it remain for ParseCommandLine.
    this_file_ = command_line_.TakeRestartPath(&invalid);
    if (invalid)
      ShowError(kInvalidParameterList);
    if (this_file_.empty())
      return false;
  } else {
    // Set before the media check, which looks at `this_file_`.
    this_file_ = module_path_;
    if (IsOnRemovableMedia()) {
      RestartFromCopy();
      return false;
    }
  }
  return ParseCommandLine();
}

bool SelfExtractorShell::IsOnRemovableMedia() const {
  FilePath path(this_file_);
  path.SetKind(FilePath::kDriveAbsolute);
  switch (VolumeAccess(path.GetString()).Type()) {
    case VolumeAccess::kRemovable:
    case VolumeAccess::kCdRom:
    case VolumeAccess::kFloppy:
      return true;
    default:
      return false;
  }
}

// Starts a copy of the shell from the temporary folder, so that the program itself does not run
// from a medium that may have to be changed. The payload is still read from the original path,
// which the copy receives through "/SFXReStart".
void SelfExtractorShell::RestartFromCopy() {
  const FilePath folder(TemporaryFolder());
  if (!folder.CreateDirectory()) {
    ShowError(kCannotCreatePath);
    return;
  }
  const std::size_t slash = this_file_.find_last_of("\\/");
  // "D:\Setup.exe" becomes "_CopySetup.exe" in the temporary folder.
  const FilePath copy(
      folder, "_Copy" + (slash == std::string::npos ? this_file_ : this_file_.substr(slash + 1)));
  try {
    mfc::CFile file;
    if (!file.Open(copy.GetString(),
                   mfc::CFile::modeCreate | mfc::CFile::modeReadWrite | mfc::CFile::typeBinary)) {
      ShowError(kErrorInSelfExtractor);
      return;
    }
    if (SelfExtractor::CopyShell(this_file_, file) != SelfExtractor::kDone) {
      ShowError(kCannotReadFile);
      return;
    }
    // Closed before the launch, since Windows cannot start a program from a file still open for
    // writing.
    file.Close();
  } catch (const mfc::CException&) {
    ShowError(kErrorInSelfExtractor);
    return;
  }
  // No switch has been taken yet, so the command line goes on whole: a "/SFXRunOnce2" from a
  // resumed run reaches the copy behind the restart path.
  ShellAccess restart(copy, "/SFXReStart \"" + this_file_ + "\" " + command_line_.passed_on());
  if (!restart.Execute())
    ShowError(kErrorInSelfExtractor);
}

bool SelfExtractorShell::ParseCommandLine() {
  // The step comes first: taking the folder erases all text before its closing quote, and the step
  // switch with it.
  ParseRunOnceIndex();
  ParseTempFolder();
  return true;
}

void SelfExtractorShell::ParseRunOnceIndex() {
  current_step_ = command_line_.TakeRunOnceIndex();
}

void SelfExtractorShell::ParseTempFolder() {
  bool invalid = false;
  const std::optional<std::string> handed_over = command_line_.TakeTempFolder(&invalid);
  if (invalid)
    ShowError(kInvalidParameterList);
  // A missing, malformed or refused folder does not stop the run; a new folder is made instead. If
  // that fails the path stays empty, and Extract reports it.
  if (handed_over &&
      IsAcceptedExtractionFolder(*handed_over, FilePath::GetTempDirectory().GetString(),
                                 FilePath::GetWindowsDirectory().GetString())) {
    extraction_folder_ = *handed_over;
    return;
  }
  extraction_folder_ = MakeNewExtractionFolder(TemporaryFolder());
}

bool SelfExtractorShell::Extract() {
  if (!usable_)
    return false;
  if (extraction_folder_.empty() || !FilePath(extraction_folder_).CreateDirectory()) {
    ShowError(kCannotCreatePath);
    usable_ = false;
    return false;
  }
  // Asks again until the file can be seen, for instance once its disk is back in the drive, or
  // until the user cancels.
  while (!FileExists(this_file_)) {
    char text[128];
    std::snprintf(text, sizeof text, LoadShellString(kInsertSpannedDisk).c_str(), 1u);
    if (win::MessageBox(nullptr, text, LoadShellString(kApplicationTitle).c_str(),
                        win::MB_ICONWARNING | win::MB_OKCANCEL) == win::IDCANCEL) {
      DeleteExtractionFolder();
      ShowError(kErrorInSelfExtractor);
      usable_ = false;
      return false;
    }
  }
  SelfExtractor extractor;
  const int result = extractor.Extract(this_file_, extraction_folder_);
  // Stored whatever the result; after a failure `usable_` keeps RunPrograms from using them.
  programs_ = extractor.GetPrograms();
  arguments_ = extractor.GetParameters();
  automatic_cleanup_ = extractor.GetAutomaticCleanup();
  leave_last_running_ = extractor.GetLeaveLastRunning();
  if (result == SelfExtractor::kDone)
    return true;
  // Nothing runs from a refused file: what was extracted of it goes.
  DeleteExtractionFolder();
  ShowError(result == SelfExtractor::kNoDiskSpace ? kNotEnoughDiskSpace : kCannotReadFile);
  usable_ = false;
  return false;
}

bool SelfExtractorShell::RunPrograms() {
  if (!usable_)
    return false;
  win::HKEY key = nullptr;
  constexpr win::REGSAM kAccess = win::KEY_QUERY_VALUE | win::KEY_SET_VALUE;
  if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kRunOnceKey, 0, kAccess, &key) !=
          win::ERROR_SUCCESS &&
      win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, kRunOnceKey, 0, nullptr,
                          win::REG_OPTION_NON_VOLATILE, kAccess, nullptr, &key,
                          nullptr) != win::ERROR_SUCCESS) {
    // Without the key the programs still run; SetText and DeleteValue skip a null key, so just the
    // restart support is lost.
    key = nullptr;
    ShowError(kCannotOpenRegistryKeys);
  }
  // Written before the first launch, so the folder's removal is already registered if the run is
  // cut short.
  WriteCleanupValue(key);
  const ShellFolders folders = FoldersOf(this_file_, extraction_folder_);
  const std::string& passed_on = command_line_.passed_on();
  while (current_step_ < programs_.size()) {
    const std::size_t step = current_step_;
    // The argument list may be shorter than the program list; steps beyond its end start with no
    // arguments of their own.
    std::string arguments =
        ReplacePlaceholders(step < arguments_.size() ? arguments_[step] : std::string(), folders);
    const std::string program = ResolveProgram(programs_[step], folders);
    const std::string resume =
        ResumeCommand(ResumeIndex(program, step, folders), folders, passed_on);
    if (!passed_on.empty())
      arguments += " " + passed_on;
    const bool last = step + 1 == programs_.size();
    // Must be in place before the launch, because the program may restart Windows before it
    // returns here. The value is deleted again once the step is over.
    if (!last)
      SetText(key, kPickupValue, resume);
    const win::HANDLE handle = LaunchProgram(program, arguments);
    if (!handle) {
      // A failed launch does not end the list: later steps still run, and the failure shows only
      // in the return value.
      launch_failed_ = true;
    } else {
      if (!(leave_last_running_ && last))
        WaitForProgram(handle);
      // The handle may be the event from KYVExtractorShell rather than the process. The process
      // handle is left to CloseLaunchedProcess, as closing it here too would close it twice.
      if (handle != launched_process_)
        win::CloseHandle(handle);
    }
    CloseLaunchedProcess();
    DeleteValue(key, kPickupValue);
    ++current_step_;
  }
  if (automatic_cleanup_)
    CleanUp(key);
  if (key)
    win::RegCloseKey(key);
  return !launch_failed_;
}

win::HANDLE SelfExtractorShell::LaunchProgram(const std::string& program,
                                              const std::string& arguments) {
  win::SHELLEXECUTEINFO info{};
  info.cbSize = sizeof info;
  // NOCLOSEPROCESS makes ShellExecuteEx return the process handle the wait needs; NOASYNC makes it
  // finish the launch before returning.
  info.fMask = win::SEE_MASK_NOCLOSEPROCESS | win::SEE_MASK_NOASYNC;
  info.lpFile = program.c_str();
  info.lpParameters = arguments.c_str();
  info.lpDirectory = extraction_folder_.c_str();
  info.nShow = win::SW_SHOW;
  // ShellExecuteEx can succeed without starting a process, leaving nothing to wait on; that counts
  // as a failed launch.
  if (!win::ShellExecuteEx(&info) || !info.hProcess)
    return nullptr;
  CloseLaunchedProcess();
  launched_process_ = info.hProcess;
  return info.hProcess;
}

void SelfExtractorShell::WaitForProgram(win::HANDLE handle) {
  // Waiting on the process as well keeps the shell from hanging when the installer ends without
  // setting its event.
  if (launched_process_ && handle != launched_process_) {
    const win::HANDLE either[] = {handle, launched_process_};
    win::WaitForMultipleObjects(2, either, win::FALSE, win::INFINITE);
    return;
  }
  win::WaitForSingleObject(handle, win::INFINITE);
}

void SelfExtractorShell::CloseLaunchedProcess() {
  if (launched_process_)
    win::CloseHandle(launched_process_);
  launched_process_ = nullptr;
}

bool SelfExtractorShell::WriteCleanupValue(win::HKEY run_once) {
  // The old value goes first, so a failed write leaves none behind rather than one naming another
  // folder.
  DeleteValue(run_once, kCleanupValue);
  return SetText(run_once, kCleanupValue,
                 CleanupCommand(IsWindows9x(), FoldersOf(this_file_, extraction_folder_)));
}

bool SelfExtractorShell::DeleteExtractionFolder() {
  // SHFileOperation reads `pFrom` as a list of paths, each ended by a NUL and the whole by one
  // more; without the extra NUL it would read on past the path.
  const std::string from = extraction_folder_ + std::string(2, '\0');
  win::SHFILEOPSTRUCT operation{};
  operation.wFunc = win::FO_DELETE;
  operation.pFrom = from.c_str();
  operation.fFlags = win::FOF_SILENT | win::FOF_NOCONFIRMATION | win::FOF_NOERRORUI;
  return win::SHFileOperation(&operation) == 0 && !operation.fAnyOperationsAborted;
}

void SelfExtractorShell::CleanUp(win::HKEY run_once) {
  bool deleted = false;
  // A last program left running may still use the folder, so its removal waits for the next start
  // of Windows, as it does when deletion fails.
  if (!leave_last_running_) {
    deleted = DeleteExtractionFolder();
    if (deleted)
      DeleteValue(run_once, kCleanupValue);
  }
  if (leave_last_running_ || !deleted)
    WriteCleanupValue(run_once);
}

win::HANDLE KYVExtractorShell::LaunchProgram(const std::string& program,
                                             const std::string& arguments) {
  if (program.find("LibInst") == std::string::npos)
    return SelfExtractorShell::LaunchProgram(program, arguments);
  // Created before the launch, so that the event exists by the time the installer looks for it. It
  // resets itself after one wait and starts unset.
  win::HANDLE signal = win::CreateEvent(nullptr, win::FALSE, win::FALSE, kLibraryInstallerEvent);
  if (!SelfExtractorShell::LaunchProgram(program, arguments)) {
    if (signal)
      win::CloseHandle(signal);
    return nullptr;
  }
  // RunPrograms waits on this event and closes it; the process handle stays in
  // `launched_process_`.
  return signal;
}

int RunExtractorShell(const std::string& command_line, const std::string& module_path) {
  const std::string title = LoadShellString(kApplicationTitle);
  if (title.empty())
    return 0;
  ui::SetAppName(title);
  mfc::AfxSetResourceHandle(ShellResources());
  VRNLSpanningUI::SetPromptHost({kInsertSpannedDisk, kInsertDisk, &PromptForMedia});

  KYVExtractorShell shell(command_line, module_path);
  if (shell.IsRestarted())
    shell.WaitForPreviousInstance();
  int exit_code = 0;
  if (shell.CreateInstanceMutex() && shell.Prepare()) {
    ExtractingStatusDlg status;
    // Creating the dialog also gives this thread its message queue, which must exist before the
    // worker posts WM_QUIT to it.
    if (status.Create(nullptr)) {
      status.ShowWindow(win::SW_SHOW);
      const win::DWORD main_thread = win::GetCurrentThreadId();
      std::thread worker([&shell, main_thread] {
        shell.Extract();
        // WM_QUIT makes GetMessage return 0 and so ends the loop below, whether extraction
        // succeeded or not.
        win::PostThreadMessage(main_thread, win::WM_QUIT, 0, 0);
      });
      win::MSG message{};
      while (win::GetMessage(&message, nullptr, 0, 0) > 0) {
        win::TranslateMessage(&message);
        win::DispatchMessage(&message);
      }
      // From here on the worker's writes to the shell are complete and visible to this thread;
      // `shell` must also outlive the worker, which holds a reference to it.
      worker.join();
      status.DestroyWindow();
      if (!shell.RunPrograms())
        exit_code = 1;
    }
  }
  // Stays 0 when another shell is running or a copy took over; 1 means that extraction or a launch
  // failed.
  shell.ReleaseInstanceMutex();
  return exit_code;
}

}  // namespace extractorshell
