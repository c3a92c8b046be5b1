/*
 * Turns a file path into one RunOnce registry value whose command line starts the registration
 * program on that file. Execute filters the file, looks for the program, opens the machine's
 * RunOnce key or else the current user's, and hands the open key to Schedule, which settles the
 * value name and writes. No file is registered here, so a true result says only that the entry is
 * in place.
 */
#include "engine/executor/register_command.h"

#include <array>
#include <cstdint>

#include "engine/executor/executor_logs.h"
#include "engine/files/non_register_file_list.h"
#include "platform/win/registry.h"
#include "shared/errors/string_utility.h"
#include "shared/paths/folder_iterator.h"
#include "shared/paths/install_path.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr win::UINT kAccessDeniedString = 9530;
constexpr win::UINT kUserRunOnceString = 9531;
constexpr win::UINT kRegisteredString = 9532;
constexpr win::UINT kNotRegisteredString = 9533;

// KEY_READ with KEY_WRITE's set and create rights.
constexpr win::REGSAM kRunOnceAccess = 0x1001F;
constexpr std::size_t kMaxValueName = 31;
constexpr char kSilentSwitch[] = "/s";
constexpr char kSpareNameFormat[] = "%s %u";
constexpr char kSpareNamePrefix[] = "VarnellTan";

// Entries must be in upper case, because IsRegisterable upper-cases the file's extension and then
// compares exactly.
constexpr std::array<const char*, 4> kRegisterableExtensions = {"OCX", "DLL", "CPL", "AX"};

// The names taken when a file's own name is in use, counted for the process.
std::uint32_t spare_name_counter = 0;

bool OpenOrCreate(RegistryKey& key) {
  return key.Open(kRunOnceAccess) || key.Create(0, kRunOnceAccess);
}

bool HasValue(RegistryKey& key, const std::string& name) {
  return key.FindValue(name).IsValid();
}

}  // namespace

RegisterCommand::RegisterCommand(const FilePath& file)
    : ExecutorCommand(!file.GetString().empty()), file_(file) {}

bool RegisterCommand::IsRegisterable() const {
  const std::string extension = StringUtility::ToUpper(file_.GetExtension());
  for (const char* registerable : kRegisterableExtensions) {
    if (extension == registerable)
      return true;
  }
  return false;
}

bool RegisterCommand::IsNonRegisterFile(const FilePath& path) {
  std::string name = path.GetLastComponent();
  // A path without a last component is looked up as the whole string.
  if (name.empty())
    name = path.GetString();
  return NonRegisterFileList::IsNonRegisteredFile(StringUtility::ToLower(name));
}

void RegisterCommand::AddNonRegisterFile(const std::string& name) {
  NonRegisterFileList::AddNonRegisteredFile(name);
}

std::string RegisterCommand::FindRegsvr32() {
  // The program is only named in the command line, never copied into the system folder: the
  // install folder's copy is run from where it is.
  for (const FilePath& folder :
       {FilePath::GetSystemDirectory(), FilePath(InstallPath::GetInstance().GetPath())}) {
    if (folder.IsEmpty())
      continue;
    const FilePath program(folder, kRegistrationProgram);
    // The iterator serves as an existence test, being valid when the file is found.
    if (FolderIterator(program, false).IsValid())
      return program.GetString();
  }
  return std::string();
}

bool RegisterCommand::Execute() {
  if (!IsEnabled() || !IsRegisterable() || IsNonRegisterFile(file_))
    return false;
  const std::string program = FindRegsvr32();
  if (program.empty())
    return false;
  const std::string path = file_.GetString();
  RegistryKey run_once(std::string("HKLM\\") + kRunOnceKey);
  // Writing below HKEY_LOCAL_MACHINE normally takes administrative rights. The fallback entry
  // below HKEY_CURRENT_USER runs only when this same user logs on.
  if (!OpenOrCreate(run_once)) {
    run_once = RegistryKey(std::string("HKCU\\") + kRunOnceKey);
    if (!OpenOrCreate(run_once)) {
      const std::string denied = FormatString(kAccessDeniedString, path.c_str());
      ExecutorLogs::WriteEvent(denied, 0);
      ExecutorLogs::WriteDebug(denied, 0);
      return false;
    }
    const std::string user = FormatString(kUserRunOnceString, path.c_str());
    ExecutorLogs::WriteEvent(user, 2);
    ExecutorLogs::WriteDebug(user, 2);
  }
  const bool scheduled = Schedule(run_once, program);
  ExecutorLogs::WriteDebug(
      FormatString(scheduled ? kRegisteredString : kNotRegisteredString, path.c_str()), 3);
  return scheduled;
}

bool RegisterCommand::Schedule(RegistryKey& run_once, const std::string& program) {
  // Both paths are quoted so that blanks do not split them, as in
  // "C:\Windows\System32\REGSVR32.EXE" /s "C:\My App\a.ocx".
  std::string command_line =
      "\"" + program + "\" " + kSilentSwitch + " \"" + file_.GetString() + "\"";
  std::string name = file_.GetLastComponent();
  // Two long file names that share their first 31 characters end up with the same value name; the
  // lookup below then gives the second one a spare name.
  if (name.size() > kMaxValueName)
    name.resize(kMaxValueName);
  RegistryKey::ValueIterator existing = run_once.FindValue(name);
  if (existing.IsValid()) {
    // Windows paths ignore case, so an entry that differs only in case counts as already
    // scheduled. The upper-cased line is also what gets written under a spare name.
    command_line = StringUtility::ToUpper(command_line);
    if (StringUtility::ToUpper(existing->GetString()) == command_line)
      return true;
    // With the counter at 0, the prefix followed by 0 is tried first, then by 1 if that is taken.
    // The counter is not reset, so a later clash goes on from there.
    do {
      name = FormatString(kSpareNameFormat, kSpareNamePrefix, spare_name_counter++);
    } while (HasValue(run_once, name));
  }
  return run_once.SetValue(RegistryValue(command_line, name, win::REG_SZ));
}
