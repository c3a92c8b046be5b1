/*
 * Runs the script events that ask where a source path or a machine folder lands, or that add a
 * mapping for the running script. Commands that need the executor's path map fetch it while
 * executing and test it for null, since a missing executor yields no map. MapPath changes the map
 * through Add; the others only read and hand their answer on through SetResult. An unknown path
 * gives an empty or unchanged text rather than a failure.
 */
#include "engine/accounts/path_commands.h"

#include "engine/accounts/path_map_manager.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"

namespace {

constexpr char kApplicationPathName[] = "APPLICATIONPATH";

PathMapPtr ReconciledMap(ExecutorThread* executor) {
  return executor ? executor->GetPathMapManager().GetPathMap(StatusPtr(), true) : PathMapPtr();
}

FilePath RunningScript(ExecutorThread* executor) {
  return executor ? FilePath(executor->GetScriptState().GetCurrentScript()) : FilePath();
}

// The search resumes behind the inserted text, so a replacement that itself contains `from` is not
// replaced again. `from` must not be empty: an empty text is found everywhere and the loop would
// not end, which is why callers test the separator first.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string WithoutTrailingBackslash(const FilePath& folder) {
  std::string text = folder.GetString();
  if (!text.empty() && text.back() == '\\')
    text.pop_back();
  return text;
}

}  // namespace

MappedPathCommand::MappedPathCommand(ExecutorThread* executor,
                                     const std::string& source,
                                     const std::string& destination)
    : ExecutorCommand(executor, !source.empty() && !destination.empty()),
      source_(source),
      destination_(destination) {}

bool MappedPathCommand::Execute() {
  if (!IsEnabled())
    return false;
  const FilePath script = RunningScript(GetExecutor());
  // Id 0 means not yet numbered; PathMap::Insert numbers a script mapping when there is nothing to
  // merge it into.
  PathMappingPtr mapping(new PathMapping(PathMapping::kScript, 0));
  mapping->SetDestinationPath(FilePath(destination_));
  mapping->SetSourcePath(FilePath(source_));
  mapping->SetScriptPath(script);
  const PathMapPtr map = ReconciledMap(GetExecutor());
  if (map && map->Add(mapping).IsValid()) {
    ExecutorLogs::WriteDebug("MapPath " + source_ + ", " + destination_, 0);
    map->SetScriptContext(script);
    return true;
  }
  ExecutorLogs::WriteDebug("Unable to map custom paths " + source_ + ", " + destination_, 0);
  return false;
}

GetMappedPathCommand::GetMappedPathCommand(ExecutorThread* executor,
                                           const std::string& path,
                                           const std::string& separator)
    : ExecutorReturnStringCommand(executor, !path.empty()), path_(path), separator_(separator) {}

bool GetMappedPathCommand::Execute() {
  if (!IsEnabled()) {
    SetMessage("Could not get GetMappedPath with " + path_ + ", " + separator_);
    ReportResult(false);
    return false;
  }
  // The map works with backslashes, so the separator is turned into them for the lookup and back
  // afterwards. With separator / the path C:/a/b is looked up as C:\a\b, and an answer of D:\x\b
  // is returned as D:/x/b.
  std::string path = path_;
  if (!separator_.empty())
    ReplaceAll(path, separator_, "\\");
  const PathMapPtr map = ReconciledMap(GetExecutor());
  std::string result = map ? map->MapPath(FilePath(path), false, false, true).GetString() : "";
  if (!separator_.empty()) {
    ReplaceAll(result, "\\", separator_);
    ReplaceAll(path, "\\", separator_);
  }
  // Without a map or a mapping the script gets its own path back, so an enabled command succeeds
  // in either case.
  if (result.empty())
    result = path;
  SetResult(result);
  SetMessage("GetMappedPath " + path + " returned " + result);
  ReportResult(true);
  return true;
}

ApplicationPathCommand::ApplicationPathCommand(ExecutorThread* executor, bool source)
    : ExecutorReturnStringCommand(executor, true), source_(source) {}

bool ApplicationPathCommand::Execute() {
  if (!IsEnabled())
    return false;
  // Set first, so that a missing map or mapping leaves an empty result while the command still
  // succeeds.
  SetResult(std::string());
  const PathMapPtr map = ReconciledMap(GetExecutor());
  if (!map)
    return true;
  const PathMappingPtr mapping =
      map->FindMapping(RunningScript(GetExecutor()), kApplicationPathName, FilePath(),
                       PathMapping::kScript)
          .GetMapping();
  if (mapping) {
    // The destination form sends the source path through MapPath instead of reading the mapping's
    // own destination.
    SetResult(source_ ? mapping->GetSourcePath().GetString()
                      : map->MapPath(mapping->GetSourcePath(), false, false, true).GetString());
  }
  return true;
}

MachineFolderPathCommand::MachineFolderPathCommand(ExecutorThread* executor,
                                                   bool source,
                                                   std::int32_t folder_id)
    : ExecutorReturnStringCommand(executor, true), source_(source), folder_id_(folder_id) {}

bool MachineFolderPathCommand::Execute() {
  if (!IsEnabled())
    return false;
  ExecutorThread* executor = GetExecutor();
  // Only the destination side needs the map for a source folder; elsewhere the folders of the
  // machine it runs on are the answer.
  if (source_ && executor && executor->GetFlag(ExecutorThread::kDestinationSide)) {
    // The source machine's folder; empty when the map does not know it.
    const PathMapPtr map = ReconciledMap(executor);
    const PathMappingPtr folder = map ? map->Find(folder_id_).GetMapping() : PathMappingPtr();
    SetResult(folder ? WithoutTrailingBackslash(folder->GetSourcePath()) : std::string());
    return true;
  }
  // Any id other than the system folder's gives the Windows directory.
  SetResult(WithoutTrailingBackslash(folder_id_ == PathMapping::kSystemFolderId
                                         ? FilePath::GetSystemDirectory()
                                         : FilePath::GetWindowsDirectory()));
  return true;
}

SystemPathCommand::SystemPathCommand(ExecutorThread* executor, bool source)
    : MachineFolderPathCommand(executor, source, PathMapping::kSystemFolderId) {}

WindowsPathCommand::WindowsPathCommand(ExecutorThread* executor, bool source)
    : MachineFolderPathCommand(executor, source, PathMapping::kWindowsFolderId) {}
