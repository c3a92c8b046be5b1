/*
 * Ends the Windows shell when an object is made and brings it back when the object is destroyed,
 * keeping start-up programs from running a second time. The destructor exports and deletes the Run
 * and RunOnce keys, empties the Startup folders, restarts the shell with a check item and then
 * puts everything back. What has been set aside is noted in the utility key before it is removed,
 * so RestoreInterruptedRestart can finish the job from those records alone. The order of the steps
 * in the destructor is therefore part of the design: export, record, remove, restart, restore, and
 * only then forget the records.
 */
#include "engine/accounts/explorer_shutdown.h"

#include <array>
#include <memory>
#include <vector>

#include "engine/executor/executor_logs.h"
#include "engine/request/options_manager.h"
#include "engine/storage/undo_processes.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/registry.h"
#include "platform/win/thread.h"
#include "shared/files/running_process.h"
#include "shared/files/shell_access.h"
#include "shared/files/shortcut_file.h"
#include "shared/paths/file_path.h"
#include "shared/paths/folder_iterator.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_path.h"
#include "shared/paths/registry_value.h"
#include "shared/time/system_time.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr char kShellProgram[] = "explorer.exe";
constexpr char kRegistryEditor[] = "regedit.exe";
constexpr char kRestartingText[] = "Restarting Windows Explorer...";
constexpr char kScriptFile[] = "KYV Explorer Restarted.reg";
constexpr char kCheckShortcut[] = "KYV Explorer Restarted Utility.lnk";
// The check script writes this name and IsRestartValueSet looks for it, so both must use the same
// constant.
constexpr char kRestartedValue[] = "Explorer restarted?";
// What a restart has set aside, in the utility key until it is put back: pairs of a Startup
// folder and the folder its items were moved to, and the export files of the deleted keys.
constexpr char kMovedStartupRecord[] = "Startup items moved aside";
constexpr char kExportedKeysRecord[] = "Run keys exported";
constexpr char kNotExportedText[] =
    "The key \"%s\" could not be exported and was left in place during the restart.";
constexpr char kNotImportedText[] = "The key export \"%s\" could not be imported; it was kept.";

struct ExportedKey {
  const char* key;
  const char* file;
};
// In the order they are exported and imported.
constexpr ExportedKey kExportedKeys[] = {
    {"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
     "KYV_CURunOnce.reg"},
    {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
     "KYV_LMRunOnce.reg"},
    {"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "KYV_CURun.reg"},
    {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "KYV_LMRun.reg"},
};
// The parents whose "RunOnce" and "Run" are deleted, with those keys' places in kExportedKeys.
struct RunParent {
  const char* key;
  std::size_t run_once;
  std::size_t run;
};
// The numbers are positions in kExportedKeys: 0 and 2 are the current user's RunOnce and Run, 1
// and 3 the machine's. Reordering that table without these would delete a key on the strength of
// another key's export.
constexpr RunParent kRunParents[] = {
    {"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion", 0, 2},
    {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 1, 3},
};

// Both waits are variables because SetRestartWait changes them, for all ExplorerShutdown objects
// at once.
std::uint32_t restart_timeout_ms = 60000;
// The shell reaches its start-up programs a fraction of a second after it starts: the check is
// made often, so that an apply does not wait a whole second for it.
std::uint32_t restart_poll_ms = 50;

std::string Quote(const std::string& text) {
  return "\"" + text + "\"";
}

FilePath UniqueName(const FilePath& path) {
  return FilePath::MakeUniqueName(path, Talvora::SystemTime::MinTime());
}

std::string UtilityKey() {
  return OptionsManager::GetKeyPath(0);
}

// Runs the registry editor of the Windows folder and waits for it; true when it ran and ended
// with 0.
bool RunRegistryEditor(const std::string& arguments) {
  ShellAccess editor(FilePath(FilePath::GetWindowsDirectory(), kRegistryEditor), arguments);
  if (!editor.Execute())
    return false;
  // The exit code is only meaningful once the process has ended, so the wait has to come first.
  editor.Wait();
  return editor.GetExitCode() == 0;
}

// A key that cannot be opened for reading counts as absent, whatever the reason; the destructor
// then neither exports nor deletes it.
bool KeyExists(const std::string& key) {
  return RegistryKey(key).Open(win::KEY_READ);
}

// An export that reads back as a registry file: in the ANSI form or the UTF-16 form.
bool IsRegistryFile(const FilePath& file) {
  win::HANDLE handle =
      win::CreateFile(file.GetString().c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                      win::OPEN_EXISTING, 0, nullptr);
  if (handle == win::INVALID_HANDLE_VALUE)
    return false;
  // Room for the two-byte mark and the 23 characters of "Windows Registry Editor" at two bytes
  // each, 48 bytes in all.
  std::array<char, 2 + 2 * 23> start{};
  win::DWORD read = 0;
  const bool ok = win::ReadFile(handle, start.data(), static_cast<win::DWORD>(start.size()), &read,
                                nullptr) != 0;
  win::CloseHandle(handle);
  if (!ok)
    return false;
  // Cut to the bytes really read, so a short or empty file fails the tests below instead of
  // matching zero padding.
  const std::string bytes(start.data(), read);
  if (bytes.rfind("REGEDIT4", 0) == 0)
    return true;
  const std::string header = "Windows Registry Editor";
  // The mark FF FE means little-endian UTF-16: each character has its low byte first and, for this
  // plain text, a zero after it. "W" is therefore bytes 2 and 3, as 'W' and 0.
  if (bytes.size() < 2 + 2 * header.size() || bytes[0] != '\xFF' || bytes[1] != '\xFE')
    return false;
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (bytes[2 + 2 * i] != header[i] || bytes[3 + 2 * i] != 0)
      return false;
  }
  return true;
}

// Moves every entry of `from` into `to` under its own name.
void MoveEntries(const FilePath& from, const FilePath& to) {
  // The names are collected before the first move, because moving entries while the folder is
  // being listed could make the listing skip some.
  std::vector<std::string> names;
  for (FolderIterator entry(from); entry.IsValid(); ++entry)
    names.push_back(entry->GetFileName());
  for (const std::string& name : names)
    win::MoveFile(FilePath(from, name).GetString().c_str(), FilePath(to, name).GetString().c_str());
}

void WriteRecord(const char* name, const std::vector<std::string>& texts) {
  // Builds the registry's multi-string form: each text ends in a zero and one more zero ends the
  // list. "a" and "bc" become a, 0, b, c, 0, 0, which is 6 bytes; an empty list is a single zero.
  std::string data;
  for (const std::string& text : texts)
    data += text + '\0';
  data += '\0';
  RegistryKey utility(UtilityKey());
  if (utility.Create())
    utility.SetValue(RegistryValue(win::REG_MULTI_SZ,
                                   reinterpret_cast<const win::BYTE*>(data.data()),
                                   static_cast<win::DWORD>(data.size()), name));
}

std::vector<std::string> ReadRecord(const char* name) {
  std::vector<std::string> texts;
  RegistryKey utility(UtilityKey());
  if (!utility.Open(win::KEY_READ))
    return texts;
  RegistryKey::ValueIterator value = utility.FindValue(name);
  // A missing value or one of another type reads as an empty list, the same as having nothing to
  // restore.
  if (!value.IsValid() || value->GetType() != win::REG_MULTI_SZ || !value->GetData())
    return texts;
  const std::string data(reinterpret_cast<const char*>(value->GetData()), value->GetSize());
  // Steps from zero to zero. For a, 0, b, c, 0, 0 it starts texts at 0 and 2 and stops at 5, where
  // the text is empty. Data without a closing zero still yields its last text.
  for (std::size_t at = 0; at < data.size();) {
    const std::size_t end = data.find('\0', at);
    const std::string text = data.substr(at, end == std::string::npos ? end : end - at);
    if (text.empty())
      break;
    texts.push_back(text);
    at = end == std::string::npos ? data.size() : end + 1;
  }
  return texts;
}

void DeleteUtilityValue(const char* name) {
  RegistryKey utility(UtilityKey());
  if (utility.Open(RegistryKey::kFullAccess))
    utility.DeleteValue(name);
}

// Imports each export file that exists and deletes it; a file that does not import is kept.
void ImportExports(const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    // A file imported earlier has been deleted, so running the same list again after an
    // interruption skips it.
    if (win::GetFileAttributes(file.c_str()) == win::INVALID_FILE_ATTRIBUTES)
      continue;
    // "/S" keeps the registry editor from asking for confirmation. The file is the only copy of a
    // deleted key, so it goes only after the editor reports success.
    if (RunRegistryEditor("/S " + Quote(file))) {
      win::DeleteFile(file.c_str());
    } else {
      const std::string text = FormatString(kNotImportedText, file.c_str());
      ExecutorLogs::WriteEvent(text, 0);
      ExecutorLogs::WriteDebug(text, 0);
    }
  }
}

// Moves the items back from each temporary folder of the pairs and removes it.
void MoveStartupItemsBack(const std::vector<std::string>& pairs) {
  // Pairs hold the Startup folder first and the temporary folder second; an odd text at the end is
  // ignored.
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    MoveEntries(FilePath(pairs[i + 1]), FilePath(pairs[i]));
    // Removes only an empty folder, so items that could not be moved back survive in it.
    win::RemoveDirectory(pairs[i + 1].c_str());
  }
}

bool IsRestartValueSet() {
  RegistryKey utility(UtilityKey());
  if (!utility.Open(win::KEY_READ))
    return false;
  RegistryKey::ValueIterator value = utility.FindValue(kRestartedValue);
  return value.IsValid() && value->GetType() == win::REG_DWORD && value->GetBool();
}

}  // namespace

// Each pass finds and ends one shell process, and the loop returns when none is left running. The
// fallback status means that status_ is never null, which the destructor relies on.
ExplorerShutdown::ExplorerShutdown(const StatusPtr& status)
    : status_(status ? status : StatusPtr(new Status(0, 100))) {
  for (;;) {
    RunningProcess shell(kShellProgram);
    if (!shell.IsFound() || !shell.IsRunning())
      return;
    // A shell that cannot be ended would be found again for ever.
    if (!shell.Close(RunningProcess::kContinueOnRefusal))
      return;
    // The search must not be repeated until this process is gone, or it would find the same one
    // again.
    while (shell.IsRunning())
      win::Sleep(100);
  }
}

ExplorerShutdown::~ExplorerShutdown() {
  status_->SetStatusText(kRestartingText);
  const FilePath temporary = FilePath::GetTempDirectory();

  // Only a key whose export reads back is deleted: the others stay, and may run at the restart.
  std::vector<std::string> exported(std::size(kExportedKeys));
  // The entry of `exported` at the same index stays empty unless the export succeeded, and the
  // deletion below goes by that.
  for (std::size_t i = 0; i < std::size(kExportedKeys); ++i) {
    const FilePath file = UniqueName(FilePath(temporary, kExportedKeys[i].file));
    if (!KeyExists(kExportedKeys[i].key))
      continue;
    // The result is ignored on purpose: the file itself is examined next, and it decides whether
    // the key may be deleted.
    RunRegistryEditor("/S /E " + Quote(file.GetString()) + " " + Quote(kExportedKeys[i].key));
    if (IsRegistryFile(file)) {
      exported[i] = file.GetString();
    } else {
      const std::string text = FormatString(kNotExportedText, kExportedKeys[i].key);
      ExecutorLogs::WriteEvent(text, 0);
      ExecutorLogs::WriteDebug(text, 0);
    }
  }
  // Empty entries are dropped because ReadRecord takes an empty text for the end of the list and
  // would lose the files after it.
  std::vector<std::string> export_files;
  for (const std::string& file : exported) {
    if (!file.empty())
      export_files.push_back(file);
  }
  // Written before any key is deleted, so that the export files can be found again if the engine
  // stops during the deletion.
  WriteRecord(kExportedKeysRecord, export_files);
  // Subkeys are deleted through their parent, so the parent is opened with full rights; if that
  // fails, its Run and RunOnce stay and may run at the restart.
  for (const RunParent& parent : kRunParents) {
    RegistryKey key(parent.key);
    if (!key.Open(win::KEY_ALL_ACCESS))
      continue;
    if (!exported[parent.run_once].empty())
      key.DeleteSubKey("RunOnce");
    if (!exported[parent.run].empty())
      key.DeleteSubKey("Run");
  }

  std::vector<std::string> moved;
  // Handles the Startup folder of all users, then the current user's. A folder that does not
  // exist, or for which no temporary folder can be made, is left out of `moved` and keeps its
  // items.
  for (bool common : {true, false}) {
    const FilePath startup = FilePath::GetStartupFolder(common);
    const win::DWORD attributes = win::GetFileAttributes(startup.GetString().c_str());
    if (startup.IsEmpty() || attributes == win::INVALID_FILE_ATTRIBUTES ||
        !(attributes & win::FILE_ATTRIBUTE_DIRECTORY))
      continue;
    const FilePath aside = UniqueName(startup);
    if (!aside.CreateDirectory())
      continue;
    moved.push_back(startup.GetString());
    moved.push_back(aside.GetString());
  }
  // Recorded before anything moves, so that a crash in between loses nothing.
  WriteRecord(kMovedStartupRecord, moved);
  for (std::size_t i = 0; i + 1 < moved.size(); i += 2)
    MoveEntries(FilePath(moved[i]), FilePath(moved[i + 1]));

  // False means that the check could not be prepared or the shell did not start, so a plain start
  // is tried. A check that merely timed out returns true, as the shell is already running.
  if (!RestartWithCheck())
    StartExplorer();

  // Must follow the restart and its wait: keys and items put back earlier could be run by the
  // starting shell.
  ImportExports(export_files);
  MoveStartupItemsBack(moved);
  // The records go last; until then a stop in the middle can still be completed by
  // RestoreInterruptedRestart.
  DeleteUtilityValue(kExportedKeysRecord);
  DeleteUtilityValue(kMovedStartupRecord);
  status_->SetStatusText(std::string());
}

bool ExplorerShutdown::StartExplorer() {
  RunningProcess shell(kShellProgram);
  // A shell that already runs is left alone, so no second process is launched.
  if (shell.IsFound() && shell.IsRunning())
    return true;
  return ShellAccess(FilePath(FilePath::GetWindowsDirectory(), kShellProgram), std::string())
      .Execute();
}

bool ExplorerShutdown::RestartWithCheck() {
  restart_detected_ = false;
  // A value left from an earlier restart would be taken for this one's signal at the first look.
  DeleteUtilityValue(kRestartedValue);
  const FilePath script = UniqueName(FilePath(FilePath::GetTempDirectory(), kScriptFile));
  const std::string text = MakeRestartCheckScript();
  win::HANDLE file =
      win::CreateFile(script.GetString().c_str(), win::GENERIC_READ | win::GENERIC_WRITE,
                      win::FILE_SHARE_READ, nullptr, win::CREATE_ALWAYS, 0, nullptr);
  win::DWORD written = 0;
  const bool created = file != win::INVALID_HANDLE_VALUE;
  // A partly written script might never set the value, so the byte count must match the whole
  // text; otherwise the file is deleted and no check is made.
  const bool complete = created &&
                        win::WriteFile(file, text.data(), static_cast<win::DWORD>(text.size()),
                                       &written, nullptr) != 0 &&
                        written == text.size();
  if (created)
    win::CloseHandle(file);
  if (!complete) {
    win::DeleteFile(script.GetString().c_str());
    return false;
  }

  // The destructor empties this folder before the call, so the shortcut does not end up among the
  // items moved aside.
  const FilePath shortcut_path(FilePath::GetStartupFolder(false), kCheckShortcut);
  bool saved = false;
  {
    // The inner block ends the shortcut object before the shell starts and may read the file.
    ShortcutFile shortcut(shortcut_path, false);
    if (shortcut.Open()) {
      shortcut.SetTargetPath(kRegistryEditor);
      // Quoted because the path of the temporary folder can contain spaces.
      shortcut.SetArguments("/S " + Quote(script.GetString()));
      saved = shortcut.Save();
    }
  }
  bool started = false;
  if (saved) {
    started = StartExplorer();
    if (started) {
      const win::DWORD start = win::GetTickCount();
      for (;;) {
        // Sleeps before looking, so the value is checked at least once even with a time-out of 0.
        win::Sleep(restart_poll_ms);
        if (IsRestartValueSet()) {
          restart_detected_ = true;
          break;
        }
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32.
        if (win::GetTickCount() - start >= restart_timeout_ms)
          break;
      }
      DeleteUtilityValue(kRestartedValue);
    }
  }
  // Both files go on every path from here, with or without a detected restart, so that the check
  // does not run again at the next logon.
  win::DeleteFile(shortcut_path.GetString().c_str());
  win::DeleteFile(script.GetString().c_str());
  // A time-out is not part of the result; WasRestartDetected tells the two cases apart.
  return saved && started;
}

std::string ExplorerShutdown::MakeRestartCheckScript() {
  const std::string key = UtilityKey();
  const RegistryPath path(key);
  const std::size_t slash = key.find('\\');
  // Keeps the leading backslash, so the rest of the key can follow the long root name directly; a
  // key that is only a root leaves this empty.
  const std::string below_root = slash == std::string::npos ? std::string() : key.substr(slash);
  return "REGEDIT4\r\n\r\n[" + RegistryPath::LongRootName(path.GetRootKey()) + below_root +
         "]\r\n\"" + kRestartedValue + "\"=dword:00000001\r\n\r\n";
}

void ExplorerShutdown::SetRestartWait(std::uint32_t timeout_ms, std::uint32_t poll_ms) {
  restart_timeout_ms = timeout_ms;
  restart_poll_ms = poll_ms;
}

void ExplorerShutdown::RestoreInterruptedRestart() {
  const std::vector<std::string> exports = ReadRecord(kExportedKeysRecord);
  const std::vector<std::string> moved = ReadRecord(kMovedStartupRecord);
  if (exports.empty() && moved.empty())
    return;
  // Same order as in the destructor: keys first, then Startup items, then the records.
  ImportExports(exports);
  MoveStartupItemsBack(moved);
  DeleteUtilityValue(kExportedKeysRecord);
  DeleteUtilityValue(kMovedStartupRecord);
}

void ExplorerShutdown::Register() {
  // The shared_ptr<void> still destroys an ExplorerShutdown, so releasing the last copy is what
  // restarts the shell.
  UndoShellScope::SetMaker([](const StatusPtr& status) -> std::shared_ptr<void> {
    return std::make_shared<ExplorerShutdown>(status);
  });
}
