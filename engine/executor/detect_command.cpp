/*
 * Finds the folder in which an application's file is installed and remembers it for the current
 * script. Execute first tries the folder or file named by a registry or INI value, then the local
 * shortcuts, and hands the outcome to RecordFolder. That step ties the script to the file and to a
 * path mapping on the source side, and on the destination side takes the folder from the mapping.
 * The detected file also goes into the script state.
 */
#include "engine/executor/detect_command.h"

#include <algorithm>

#include "engine/accounts/path_map.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/accounts/path_mapping.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/settings/shortcut_map.h"
#include "engine/settings/shortcut_mapping.h"
#include "engine/storage/engine_strings.h"
#include "platform/win/files.h"
#include "platform/win/registry.h"
#include "shared/paths/ini_value.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_path.h"
#include "shared/paths/registry_value.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr win::UINT kNotDetectedText = 9603;

// The attributes of an existing item; none when the path names nothing.
std::optional<win::DWORD> AttributesOf(const std::string& path) {
  // A query that fails for whatever reason, not only a missing item, counts as nothing there.
  const win::DWORD attributes = win::GetFileAttributes(path.c_str());
  if (attributes == win::INVALID_FILE_ATTRIBUTES)
    return std::nullopt;
  return attributes;
}

bool IsFolder(const std::string& path) {
  const std::optional<win::DWORD> attributes = AttributesOf(path);
  return attributes && (*attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsFile(const std::string& path) {
  const std::optional<win::DWORD> attributes = AttributesOf(path);
  return attributes && (*attributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

// The file name is required and enables the command. The key path may be empty, in which case only
// the shortcuts are searched.
DetectCommand::DetectCommand(ExecutorThread* executor,
                             const std::string& file_name,
                             const std::string& key_path)
    : ExecutorCommand(executor, !file_name.empty()), file_name_(file_name), key_path_(key_path) {}

bool DetectCommand::Execute() {
  ExecutorThread* executor = GetExecutor();
  if (!IsEnabled() || !executor)
    return false;
  bool found = false;
  if (!key_path_.empty()) {
    const std::string candidate = ReadCandidate();
    if (!candidate.empty())
      found = SearchCandidate(candidate);
  }
  if (!found)
    found = SearchShortcuts();
  // SearchCandidate sets the folder even when the file is not in it, so a leftover from a failed
  // search has to be cleared here.
  if (!found)
    detected_folder_ = FilePath();
  // Built before RecordFolder, which needs the full file path to associate the script with a
  // shortcut.
  if (!detected_folder_.IsEmpty())
    detected_file_ = FilePath(detected_folder_, file_name_);
  RecordFolder();
  executor->GetScriptState().SetDetectedFile(detected_file_.GetString());
  if (!found && executor->GetFlag(ExecutorThread::kSourceSide)) {
    ExecutorLogs::WriteDebug(
        FormatString(LoadEngineString(kNotDetectedText).c_str(), file_name_.c_str()), 3);
  }
  // Tells whether the search itself succeeded. A folder that RecordFolder took from a mapping does
  // not turn the result to true.
  return found;
}

std::string DetectCommand::ReadCandidate() const {
  const RegistryPath registry_path(key_path_);
  std::string candidate;
  // A path with a registry root names a value by its last component: HKLM\Software\App\Path opens
  // HKLM\Software\App and reads Path. The quotes that often surround paths in the registry are
  // dropped.
  if (registry_path.GetRootKey()) {
    RegistryKey key(registry_path.GetParent().GetString());
    if (!key.Open(win::KEY_QUERY_VALUE))
      return std::string();
    RegistryKey::ValueIterator value = key.FindValue(registry_path.GetLastComponent());
    if (!value.IsValid())
      return std::string();
    candidate = value->GetString();
    candidate.erase(std::remove(candidate.begin(), candidate.end(), '"'), candidate.end());
    return candidate;
  }
  // Otherwise the path is read from the end as key, section and INI file: C:\App\app.ini\Main\Dir
  // looks up Dir in the section Main of C:\App\app.ini.
  const Path key_path(key_path_);
  const std::string key = key_path.GetLastComponent();
  if (key.empty())
    return std::string();
  const Path section_path = key_path.GetParent();
  IniValue value(FilePath(section_path.GetParent()), section_path.GetLastComponent(), key);
  return value.GetString();
}

bool DetectCommand::SearchCandidate(const std::string& candidate) {
  std::string folder = candidate;
  while (folder.size() > 1 && folder.back() == '\\')
    folder.pop_back();
  if (!IsFolder(folder) && IsFile(folder))
    folder = FilePath(folder).GetParent().GetString();
  detected_folder_ = FilePath(folder);
  return IsFile(FilePath(detected_folder_, file_name_).GetString());
}

bool DetectCommand::SearchShortcuts() {
  StatusPtr status = GetStatus()->CreateChildStatus(false);
  ShortcutMapPtr map = GetExecutor()->GetScriptState().GetLocalShortcutMap(status);
  if (!map)
    return false;
  ShortcutMap::Iterator shortcut = map->FindExecutableName(file_name_);
  if (!shortcut.IsValid())
    return false;
  // The folder comes from the shortcut's executable path alone; whether the file exists on disk is
  // not checked here.
  detected_folder_ = shortcut.GetMapping().GetExecutablePath().GetParent();
  return true;
}

void DetectCommand::RecordFolder() {
  ExecutorThread* executor = GetExecutor();
  detected_folder_.ConvertNames(true);
  const FilePath script(executor->GetScriptState().GetCurrentScript());
  PathMapPtr map = executor->GetPathMapManager().GetPathMap(StatusPtr(), true);
  if (!map)
    return;
  PathMappingPtr mapping = map->FindMapping(script, ExecutorScriptState::kApplicationPathName,
                                            FilePath(), PathMapping::kScript)
                               .GetMapping();
  // On the destination the mapping outranks what the search found. Without one the found folder
  // stays, and nothing is added to the maps.
  if (executor->GetFlag(ExecutorThread::kDestinationSide)) {
    if (mapping)
      detected_folder_ = mapping->GetDestinationPath();
    return;
  }
  if (!executor->GetFlag(ExecutorThread::kSourceSide))
    return;
  // The shortcut is associated whenever a folder was found, even if the script already has a
  // mapping.
  if (!detected_folder_.IsEmpty()) {
    StatusPtr status = GetStatus()->CreateChildStatus(false);
    if (ShortcutMapPtr shortcuts = executor->GetScriptState().GetLocalShortcutMap(status))
      shortcuts->AssociateScript(script, detected_file_);
  }
  // An existing mapping wins over the folder just found and also fills in when none was found.
  // Returning here keeps a second mapping from being added for the same script.
  if (mapping) {
    detected_folder_ = mapping->GetSourcePath();
    return;
  }
  if (detected_folder_.IsEmpty())
    return;
  // Reached only on the source side with a folder found and no mapping yet. The name and script
  // path set here are the ones FindMapping looks for above, so a later detection for this script
  // finds this entry.
  PathMappingPtr added(new PathMapping(PathMapping::kScript, 0));
  added->SetName(ExecutorScriptState::kApplicationPathName);
  added->SetScriptPath(script);
  added->SetSourcePath(detected_folder_);
  map->Add(added);
}
