/*
 * Completes the mappings of a path map for this machine and translates paths through them. The
 * drive and folder methods give mappings their destinations, and FinishInitialization then runs
 * what is still incomplete through the mappings already known. SetScriptContext collects the
 * complete mappings into a sorted quick search list with a parallel list of upper-case sources,
 * and MapPath searches the two from the back. A mapping added or completed later is therefore not
 * searched until SetScriptContext runs again. InitializeUserFolders also fills a second pair of
 * lists, which MapPath uses to translate machine folders back to their sources.
 */
#include "engine/accounts/client_path_map.h"

#include <algorithm>
#include <limits>

#include "engine/accounts/drive_mapping_method.h"
#include "engine/accounts/personal_volume_access.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/files/document_type_list.h"
#include "engine/settings/settings_tree.h"
#include "engine/storage/file_catalog.h"
#include "platform/win/registry.h"
#include "shared/errors/string_utility.h"
#include "shared/files/file_helpers.h"
#include "shared/logs/auto_log_context.h"
#include "shared/logs/log.h"
#include "shared/time/system_time.h"

namespace {

constexpr char kNotShortenedText[] =
    "A reference may not have been converted to a short (8.3) path because the specified file "
    "or folder does not (yet) exist.";

// Lets the callers use the result without null tests.
StatusPtr OrPrivate(const StatusPtr& status) {
  return status ? status : StatusPtr(new Status(0, 100));
}

// This machine's folder for a Folder mapping's id.
FilePath MachineFolder(std::int32_t id, win::HKEY user_root) {
  switch (id) {
    case PathMapping::kWindowsFolderId:
      return FilePath::GetWindowsDirectory();
    case PathMapping::kSystemFolderId:
      return FilePath::GetSystemDirectory();
    case PathMapping::kTempFolderId:
      return FilePath::GetTempDirectory();
    case PathMapping::kProgramFilesFolderId:
      return FilePath::GetProgramFilesFolder();
    default:
      // The remaining ids are shell folder ids raised by the base, which is taken off again here.
      // Only this branch depends on user_root.
      return FilePath::GetSpecialFolder(id - PathMapping::kShellFolderIdBase, user_root);
  }
}

// The file record `path` names in the executor's file catalog; a bare record of its name when
// the catalog lacks it.
FileKYV RecordOf(const FilePath& path) {
  ExecutorThread* executor = ExecutorThreadManager::GetInstance().GetExecutorThread();
  if (executor && executor->GetFileCatalog()) {
    FileCatalog& catalog = *executor->GetFileCatalog();
    // A record found with value 1 wins over one found with 0.
    for (int value : {1, 0}) {
      if (KYVConstIteratorPtr found = catalog.Find(path, value, false, false))
        return FileKYV(found->Get());
    }
  }
  return FileKYV(path.GetLastComponent());
}

}  // namespace

PathMapPtr ClientPathMap::CreateEmpty() const {
  // The new map shares both logs but takes over no mappings and no script context.
  return PathMapPtr(new ClientPathMap(GetLog(), event_log_));
}

bool ClientPathMap::Initialize(const StatusPtr& given) {
  const StatusPtr status = OrPrivate(given);
  if (GetLog())
    GetLog()->Write("Initializing destination path map", 0);
  status->SetRange(0, 5);
  if (!InitializeLevels(status, GetChained()))
    return false;
  // Has to come after the levels, since it maps the leftovers through the mappings completed
  // there.
  if (!FinishInitialization(status))
    return false;
  status->IncrementStatus();
  return !status->IsCancelled();
}

bool ClientPathMap::InitializeMachineFolders(const StatusPtr& status) {
  return InitializeUserFolders(status, win::HKEY_CURRENT_USER);
}

bool ClientPathMap::InitializeMachineDrives(const StatusPtr& status) {
  VolumeAccess probe;
  VolumeAccess candidate;
  // The null arguments stand where InitializeUserDrives passes the last local drive and the used
  // letters; on this level the methods get neither.
  DirectMethod direct(probe, candidate, nullptr, nullptr);
  IndirectMethod indirect(probe, candidate, nullptr, nullptr);
  RunDriveMappingMethods(status, {&direct, &indirect});
  return !status->IsCancelled();
}

bool ClientPathMap::InitializeUserDrives(const StatusPtr& status, win::HKEY user_root) {
  const bool logged_on = user_root == win::HKEY_CURRENT_USER;
  // Indexed by drive number, from 1 for A to 26 for Z; the braces start each letter as free.
  UsedLetters used{};
  for (int drive = 1; drive <= 26; ++drive) {
    VolumeAccess volume(drive);
    const int type = volume.Type();
    // The logged-on user's network drives are not another profile's.
    if (type != VolumeAccess::kUnknown && (logged_on || type != VolumeAccess::kRemote))
      used[drive] = true;
  }
  // For another profile the network letters come from the connections remembered under its own
  // registry root, because the loop above left out the remote drives of the current session.
  if (!logged_on) {
    for (PersonalVolumeAccessIterator remembered(user_root); remembered.IsValid();
         remembered.Next())
      used[remembered.Current().Drive()] = true;
  }
  // The letter before the first one from D on that is missing or a network drive.
  std::int32_t last_local_drive = 3;
  // With D and E local and F a network drive, the loop stops at 6 and leaves 5; with D missing it
  // leaves 3, which is C.
  for (int drive = 4; drive <= 26; ++drive) {
    const int type = VolumeAccess(drive).Type();
    if (type == VolumeAccess::kUnknown || type == VolumeAccess::kRemote)
      break;
    last_local_drive = drive;
  }

  PersonalVolumeAccess personal_probe(VolumeAccess::kNoDrive, user_root);
  PersonalVolumeAccess personal_candidate(VolumeAccess::kNoDrive, user_root);
  VolumeAccess plain_probe;
  VolumeAccess plain_candidate;
  // The methods work on base-class references, so the choice between the logged-on user and
  // another profile is made once, here.
  VolumeAccess& probe = logged_on ? plain_probe : personal_probe;
  VolumeAccess& candidate = logged_on ? plain_candidate : personal_candidate;
  DirectMethod direct(probe, candidate, &last_local_drive, &used);
  IndirectMethod indirect(probe, candidate, &last_local_drive, &used);
  DirectFicticiousMethod direct_ficticious(probe, candidate, &last_local_drive, &used);
  IndirectFicticiousMethod indirect_ficticious(probe, candidate, &last_local_drive, &used);
  RunDriveMappingMethods(status, {&direct, &indirect, &direct_ficticious, &indirect_ficticious});
  return !status->IsCancelled();
}

bool ClientPathMap::RunDriveMappingMethods(const StatusPtr& status,
                                           const std::vector<IDriveMappingMethod*>& strategies) {
  status->SetRange(0, CountIncomplete());
  // The method is the outer loop: each one goes through the drives still incomplete before the
  // next one starts. The order of the list is thus an order of preference, and a later method sees
  // only what the earlier ones left.
  for (IDriveMappingMethod* strategy : strategies) {
    for (auto& [id, mapping] : GetMappings()) {
      if (status->IsCancelled())
        return false;
      if (mapping->GetKind() != PathMapping::kDrive || mapping->IsComplete())
        continue;
      status->SetStatusText(mapping->GetSourcePath().GetString());
      if (strategy->Map(*mapping)) {
        LogMapping("Mapped drive", *mapping);
        status->IncrementStatus();
      }
    }
  }
  return !status->IsCancelled();
}

bool ClientPathMap::InitializeUserFolders(const StatusPtr& status, win::HKEY user_root) {
  status->SetRange(0, 2);
  const StatusPtr child = status->CreateChildStatus(true);
  for (auto& [id, mapping] : GetMappings()) {
    if (status->IsCancelled())
      break;
    if (mapping->GetKind() != PathMapping::kFolder || mapping->IsComplete())
      continue;
    child->SetStatusText(mapping->GetSourcePath().GetString());
    ResolveFolder(*mapping, user_root);
    child->IncrementStatus();
    // The same folder with its two sides exchanged, for MapPath calls with use_reverse_list: if
    // D:\Docs leads to C:\My, this entry leads from C:\My back to D:\Docs.
    PathMappingPtr reversed(new PathMapping(PathMapping::kFolder, mapping->GetId()));
    reversed->SetSourcePath(mapping->GetDestinationPath());
    reversed->SetDestinationPath(mapping->GetSourcePath());
    reverse_folder_list_.push_back(reversed);
    // Must grow in step with reverse_folder_list_, because MapPath uses one index for both. A
    // folder this machine lacks gives an empty source here, which IsAtOrBelow never matches.
    reverse_folder_sources_.push_back(
        StringUtility::ToUpper(reversed->GetSourcePath().GetString()));
  }
  status->IncrementStatus();
  // The chained map is resolved for the logged-on user, whatever user_root this call was given.
  if (!status->IsCancelled() && GetChained() &&
      !GetChained()->InitializeUserFolders(status->CreateChildStatus(true), win::HKEY_CURRENT_USER))
    return false;
  status->IncrementStatus();
  return !status->IsCancelled();
}

bool ClientPathMap::ResolveFolder(PathMapping& mapping, win::HKEY user_root) {
  mapping.SetDestinationVolumeType(mapping.GetSourceVolumeType());
  mapping.SetDestinationPath(MachineFolder(mapping.GetId(), user_root));
  // False means that this machine has no such folder; the mapping then keeps an empty destination.
  return !mapping.GetDestinationPath().IsEmpty();
}

int ClientPathMap::CountIncomplete() {
  int count = 0;
  for (auto& [id, mapping] : GetMappings()) {
    if (!mapping->IsComplete())
      ++count;
  }
  return count;
}

bool ClientPathMap::FinishInitialization(const StatusPtr& given) {
  const StatusPtr status = OrPrivate(given);
  // The next id must lie above both its old value and the ids in use: with a next id of 5 and
  // mappings up to 9 it becomes 10.
  std::int32_t largest = GetNextId();
  for (Iterator position = Begin(true); position.IsValid(); ++position)
    largest = std::max(largest, position.GetMapping()->GetId());
  // At the largest 32-bit value the addition would overflow, so the next id is left alone.
  if (largest < std::numeric_limits<std::int32_t>::max())
    SetNextId(largest + 1);
  // MapPath in the loop below needs this list. It holds the mappings complete at this point, so
  // those filled in by the loop do not influence one another.
  SetScriptContext(FilePath());
  for (Iterator position = Begin(true); position.IsValid() && !status->IsCancelled(); ++position) {
    const PathMappingPtr mapping = position.GetMapping();
    if (mapping->IsComplete())
      continue;
    // Where no listed mapping covers the source, MapPath returns it unchanged and the mapping
    // leads to itself.
    mapping->SetDestinationPath(MapPath(mapping->GetSourcePath(), false, false, true));
    mapping->SetDestinationVolumeType(mapping->GetSourceVolumeType());
    status->IncrementStatus();
  }
  return !status->IsCancelled();
}

void ClientPathMap::SetScriptContext(const FilePath& script_path) {
  quick_search_list_.clear();
  // Leaving a script drops the unnamed mappings that belong to it; named ones stay in the map. A
  // repeated call with the same path removes nothing.
  if (!current_script_path_.IsEmpty() && current_script_path_ != script_path) {
    for (Iterator position = Begin(true); position.IsValid();) {
      const PathMappingPtr mapping = position.GetMapping();
      if (mapping->GetKind() == PathMapping::kScript &&
          mapping->GetScriptPath() == current_script_path_ && mapping->GetName().empty())
        Remove(position);
      else
        ++position;
    }
  }
  current_script_path_ = script_path;
  FillQuickSearchList(quick_search_list_, script_path);
  // MapPath reads from the back, so the entry sorted last is tried first. The stable sort keeps
  // map order among equals, and of those the later one wins.
  std::stable_sort(quick_search_list_.begin(), quick_search_list_.end(),
                   [](const PathMappingPtr& a, const PathMappingPtr& b) {
                     return PathMapping::Precedes(*a, *b);
                   });
  // Made after the sort, because entries and sources are paired by index.
  quick_search_sources_ = UpperSources(quick_search_list_);
  Log* log = GetLog();
  if (!log || !log->IsActive())
    return;
  log->Write("Pathmap quick search list created for \"" + script_path.GetString() + "\"", 0);
  if (log->GetLevel() > 1) {
    for (const PathMappingPtr& entry : quick_search_list_)
      LogMapping("quick search list entry", *entry);
    log->Write(std::string(), 2);
  }
}

void ClientPathMap::FillQuickSearchList(std::vector<PathMappingPtr>& list,
                                        const FilePath& script_path) {
  for (Iterator position = Begin(true); position.IsValid(); ++position) {
    const PathMappingPtr mapping = position.GetMapping();
    if (!mapping->IsComplete())
      continue;
    if (mapping->GetKind() == PathMapping::kScript && mapping->GetScriptPath() != script_path)
      continue;
    // File destinations take part only while no script is current.
    if (mapping->GetKind() == PathMapping::kFileDestination && !script_path.IsEmpty())
      continue;
    list.push_back(mapping);
  }
}

std::vector<std::string> ClientPathMap::UpperSources(const std::vector<PathMappingPtr>& list) {
  std::vector<std::string> sources;
  sources.reserve(list.size());
  for (const PathMappingPtr& mapping : list)
    sources.push_back(StringUtility::ToUpper(mapping->GetSourcePath().GetString()));
  return sources;
}

// Expects both texts in upper case. C:\DATA covers C:\DATA and C:\DATA\X but not C:\DATABASE,
// where a B stands in place of the separator. A source of three characters, such as C:\, already
// ends in its separator and needs no such test.
bool ClientPathMap::IsAtOrBelow(const std::string& upper_path, const std::string& upper_source) {
  if (upper_source.empty() || upper_path.compare(0, upper_source.size(), upper_source) != 0)
    return false;
  return upper_path.size() == upper_source.size() || upper_source.size() == 3 ||
         upper_path[upper_source.size()] == '\\';
}

FilePath ClientPathMap::MapPath(const FilePath& path,
                                bool check_and_shorten,
                                bool use_reverse_list,
                                bool expand_variables) {
  FilePath result(path);
  const std::vector<PathMappingPtr>& list =
      use_reverse_list ? reverse_folder_list_ : quick_search_list_;
  const std::vector<std::string>& sources =
      use_reverse_list ? reverse_folder_sources_ : quick_search_sources_;
  const std::string upper_path = StringUtility::ToUpper(path.GetString());
  // The first match from the back decides, and its result is not mapped again. Without a match the
  // path comes back as it was given.
  for (std::size_t i = list.size(); i-- > 0;) {
    const PathMappingPtr& entry = list[i];
    if (entry->GetKind() == PathMapping::kFileDestination) {
      if (!Matches(path, entry))
        continue;
      result = SubstituteFileDestination(path, entry);
      break;
    }
    if (entry->GetKind() < PathMapping::kDrive || entry->GetKind() > PathMapping::kApplication ||
        !IsAtOrBelow(upper_path, sources[i]))
      continue;
    result = Substitute(path, entry, expand_variables);
    break;
  }
  if (check_and_shorten) {
    // Only an existing file has a short name to look up. A missing one is logged, and the
    // conversion is still called.
    if (!PathExists(result.GetString())) {
      if (event_log_) {
        AutoLogContext context(*event_log_, result.GetString(), false);
        event_log_->Write(kNotShortenedText, 1);
      }
      if (GetLog())
        GetLog()->Write(kNotShortenedText, 3);
    }
    result.ConvertNames(false);
  }
  return result;
}

bool ClientPathMap::Matches(const FilePath& path, const PathMappingPtr& mapping) {
  if (mapping->GetKind() == PathMapping::kFileDestination) {
    // A path no longer than its root, such as C:\, names no file that a filter could judge.
    if (!mapping->GetFilter() || path.GetString().size() <= path.GetRootLength())
      return false;
    // The filter is prepared as a copy, so the one held by the mapping stays unprepared.
    FileTreeFilterPtr filter(new FileTreeFilter(*mapping->GetFilter()));
    if (!filter->Prepare(DocumentTypeListPtr(), ShareableReferenceCounterPtr<SettingsTree>(),
                         PathMapPtr(this)))
      return false;
    FilePath folder = path.GetParent();
    // A bare C: means the drive's current directory on Windows, so the root's backslash is put
    // back.
    if (folder.GetString().size() == 2 && folder.GetString()[1] == ':')
      folder = FilePath(folder.GetString() + "\\");
    return filter->Matches(folder, RecordOf(path));
  }
  if (mapping->GetKind() < PathMapping::kDrive || mapping->GetKind() > PathMapping::kApplication)
    return false;
  return IsAtOrBelow(StringUtility::ToUpper(path.GetString()),
                     StringUtility::ToUpper(mapping->GetSourcePath().GetString()));
}

FilePath ClientPathMap::Substitute(const FilePath& path,
                                   const PathMappingPtr& mapping,
                                   bool expand_variables) {
  // The text with its variables is used only when the caller declines expansion and the mapping
  // holds some.
  std::string replacement = expand_variables || !mapping->HoldsVariables()
                                ? mapping->GetDestinationPath().GetString()
                                : mapping->GetDestinationText().GetString();
  const std::size_t source_length = mapping->GetSourcePath().GetString().size();
  // A drive root gives up only its letter and colon, so the path's own backslash stays.
  const std::size_t cut = source_length == 3 ? 2 : source_length;
  if (replacement.size() == 3)
    replacement.resize(2);
  // The limit keeps substr from throwing when the path is shorter than the part to cut.
  FilePath result(replacement + path.GetString().substr(std::min(cut, path.GetString().size())));
  if (path.GetTrailingSeparatorState() == FilePath::kNoSeparator)
    result.SetTrailingSeparator(FilePath::kNoSeparator);
  // If C:\Data leads to E:\, mapping C:\Data itself leaves just E:, which becomes a root again
  // here.
  if (result.GetString().size() == 2 && result.GetString()[1] == ':')
    result = FilePath(result.GetString() + "\\");
  return result;
}

FilePath ClientPathMap::SubstituteFileDestination(const FilePath& path,
                                                  const PathMappingPtr& mapping) {
  const FilePath& destination = mapping->GetDestinationPath();
  // Without its colon the full source path can serve as a relative one: C:\Docs\a.txt under
  // E:\Files becomes E:\Files\C\Docs\a.txt.
  if (mapping->GetKeepSourceFolders()) {
    std::string folders = path.GetString();
    std::erase(folders, ':');
    return FilePath(destination, folders);
  }
  // Files from different folders meet in one destination here, where equal names would collide;
  // hence the unique name.
  return FilePath::MakeUniqueName(FilePath(destination, path.GetLastComponent()),
                                  Talvora::SystemTime::MinTime());
}
