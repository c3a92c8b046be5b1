/*
 * Picks the approved scripts of a folder, runs the detection function of each through the script
 * engine's COM object, and records what goes wrong. RunDetection gathers the whole list before the
 * first script runs, then hands the paths one at a time to RunDetectionScript, which connects an
 * event handler for the length of one call. BeginRun has to come first, because it supplies the
 * status that the run uses without a null check. The two Record methods write to the event and
 * debug logs and set the failure mark through MarkScript. Shortcut maps are made on first request
 * and then kept.
 */
#include "engine/executor/executor_script_state.h"

#include <algorithm>

#include "engine/executor/executor_command.h"
#include "engine/executor/executor_event_handler.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/script_strings.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/settings/remote_shortcut_map.h"
#include "engine/settings/shortcut_map.h"
#include "engine/storage/engine_strings.h"
#include "platform/com/bstr.h"
#include "platform/com/runtime.h"
#include "platform/win/files.h"
#include "platform/win/paths.h"
#include "platform/win/types.h"
#include "shared/logs/log.h"
#include "shared/paths/file_path.h"
#include "shared/paths/folder_iterator.h"
#include "shared/paths/install_path.h"
#include "shared/process/kyv_security_clients.h"
#include "shared/ui/quor_message_box.h"

namespace {

constexpr char kResolvingLocalShortcutsText[] = "Resolving local shortcuts";
constexpr char kRequestingShortcutsText[] = "Requesting shortcut information";

// The script engine's code for evaluating an undefined variable: it names no script.
constexpr std::int32_t kUndefinedVariableCode = 7;

std::string StringOption(const char* name) {
  OptionsManager* options = OptionsManager::GetInstance();
  return options ? options->GetStringOption(name) : std::string();
}

bool BoolOption(const char* name) {
  OptionsManager* options = OptionsManager::GetInstance();
  return options && options->GetBoolOption(name);
}

// The event log groups the lines that follow under this context.
void SetEventContext(const std::string& context) {
  if (Log* log = ExecutorLogs::GetLog(ExecutorLogs::kEventLog))
    log->SetContext(context);
}

void WriteBothLogs(const std::string& text, int level) {
  ExecutorLogs::WriteEvent(text, level);
  ExecutorLogs::WriteDebug(text, level);
}

// The text `id` with its "%s" filled.
std::string FormatString(win::UINT id, const std::string& argument) {
  std::string text = LoadEngineString(id);
  // Only the first "%s" is replaced, and a text without one comes back unchanged. The argument is
  // inserted as it is, so a percent sign in a path does no harm.
  if (const auto at = text.find("%s"); at != std::string::npos)
    text.replace(at, 2, argument);
  return text;
}

bool FileExists(const std::string& path) {
  // This holds for a folder as well, since it only asks whether the path has attributes.
  return win::GetFileAttributes(path.c_str()) != win::INVALID_FILE_ATTRIBUTES;
}

// The names of the folder's files with that extension, in the order the folder lists them.
std::vector<std::string> FilesWithExtension(const FilePath& folder, const std::string& extension) {
  std::vector<std::string> names;
  for (FolderIterator it(FilePath(folder, "*." + extension), false); it.IsValid(); ++it) {
    if (!(it->GetFindData().dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY))
      names.push_back(it->GetFileName());
  }
  return names;
}

std::string WithExtension(const std::string& name, const std::string& extension) {
  FilePath path(name);
  path.SetExtension(extension);
  return path.GetString();
}

bool SetText(const win::ComPtr<kyvscript::IScript>& script,
             win::HRESULT (kyvscript::IScript::*setter)(win::BSTR),
             const std::string& text) {
  win::UniqueBstr value(win::AnsiToBstr(text));
  // Anything but S_OK counts as a failure, other success codes included. The bool result lets the
  // caller chain several setters with &&.
  return (script.Get()->*setter)(value.Get()) == win::S_OK;
}

// The script state names the tree that the running scripts' options go to, until the run ends
// or throws.
class TreeKindScope {
 public:
  TreeKindScope(ExecutorScriptState& state, std::int32_t kind) : state_(state) {
    state_.SetTreeKind(kind);
  }
  ~TreeKindScope() {
    // The end sets kNoTreeKind and an empty script name, not the values from before, so an inner
    // scope would clear the kind of an outer one.
    state_.SetTreeKind(ExecutorScriptState::kNoTreeKind);
    state_.SetCurrentScript(std::string());
  }
  TreeKindScope(const TreeKindScope&) = delete;
  TreeKindScope& operator=(const TreeKindScope&) = delete;

 private:
  ExecutorScriptState& state_;
};

}  // namespace

ExecutorScriptState::ExecutorScriptState(ExecutorThread* executor) : executor_(executor) {}

ExecutorScriptState::~ExecutorScriptState() = default;

ShortcutMapPtr ExecutorScriptState::GetLocalShortcutMap(const StatusPtr& status) {
  // The lock is held while the map is being filled, so a second thread that asks meanwhile waits
  // and then gets the finished map.
  std::lock_guard guard(local_shortcut_map_lock_);
  if (!local_shortcut_map_) {
    if (status) {
      status->SetUninterruptable(true);
      status->SetStatusText(kResolvingLocalShortcutsText);
    }
    ShortcutMapPtr map(new ShortcutMap(true));
    map->InitializeDefaults(status);
    // The member is set after the filling, so an exception in InitializeDefaults leaves it null
    // and the next call starts again.
    local_shortcut_map_ = map;
  }
  return local_shortcut_map_;
}

ShortcutMapPtr ExecutorScriptState::GetShortcutMap(const StatusPtr& status, bool allow_remote) {
  // A source map that was set goes before the connection, so the peer isn't asked even when
  // connected. With `allow_remote` false both are passed over and the local map is the answer.
  if (allow_remote && source_map_read_)
    return shortcut_map_;
  if (allow_remote && executor_ && executor_->IsConnected()) {
    if (!shortcut_map_) {
      ShortcutMapPtr map(new RemoteShortcutMap());
      if (status)
        status->SetStatusText(kRequestingShortcutsText);
      map->InitializeDefaults(status);
      shortcut_map_ = map;
    }
    return shortcut_map_;
  }
  return GetLocalShortcutMap(status);
}

void ExecutorScriptState::SetSourceShortcutMap(const ShortcutMapPtr& map) {
  shortcut_map_ = map;
  // Passing null also drops a map fetched earlier from the peer; the next connected call that
  // allows it fetches a new one.
  source_map_read_ = static_cast<bool>(map);
}

std::string ExecutorScriptState::GetScriptsRoot() const {
  std::string root = StringOption(option_names::kScriptsDirectory);
  // An empty option and a missing options manager look the same here, and both lead to the install
  // folder.
  return root.empty() ? InstallPath::GetInstance().GetPath() : root;
}

std::string ExecutorScriptState::GetApplicationScriptsFolder() const {
  return FilePath(FilePath(GetScriptsRoot()), kApplicationScriptsFolder).GetString();
}

std::string ExecutorScriptState::GetSystemScriptsFolder() const {
  return FilePath(FilePath(GetScriptsRoot()), kSystemScriptsFolder).GetString();
}

std::string ExecutorScriptState::GetCompilerFolder(const std::string& script_path,
                                                   bool prefer_root) const {
  const FilePath folder = FilePath(script_path).GetParent();
  const FilePath temp = FilePath::GetTempDirectory();
  if (folder != temp) {
    char probe[win::MAX_PATH] = {};
    // With 0 as its unique number, the call creates the file itself, so success proves that the
    // folder can be written to.
    if (win::GetTempFileName(folder.GetString().c_str(), "kyv", 0, probe) != 0) {
      // The probe only shows that the folder is writable; it must not stay behind.
      win::DeleteFile(probe);
      return folder.GetString();
    }
  }
  const FilePath base = prefer_root ? FilePath(GetScriptsRoot()) : temp;
  // For a script in C:\Data\Tools that can't be written to, a scripts root of C:\Root gives
  // C:\Root\Tools. Just the last component is kept, so two folders of the same name share one
  // compiler folder.
  const FilePath chosen(base, folder.GetLastComponent());
  chosen.CreateDirectory();
  return chosen.GetString();
}

void ExecutorScriptState::CollectApprovedScripts(const std::string& folder,
                                                 std::list<std::string>& scripts) const {
  FilePath path(folder);
  if (path.GetKind() == FilePath::kRelative)
    path = FilePath(FilePath(GetScriptsRoot()), folder);
  SecurityScriptChecksum checksum;
  const auto approved = [&](const std::string& name) {
    return IsScriptApproved(checksum, FilePath(path, name).GetString());
  };
  // The search covers everything in `scripts`, including what the caller had put there, and
  // compares the entries as paths rather than as strings.
  const auto listed = [&](const std::string& full) {
    return std::any_of(scripts.begin(), scripts.end(), [&](const std::string& script) {
      return FilePath(script) == FilePath(full);
    });
  };
  for (const std::string& name : FilesWithExtension(path, kScriptExtension)) {
    // `status_` is still null when scripts are counted before the first run, hence the test. A
    // cancel keeps the scripts found so far.
    if (status_ && status_->IsCancelled())
      return;
    if (approved(name))
      scripts.push_back(FilePath(path, name).GetString());
  }
  // With a.script, a.KYVSYM and b.KYVSYM, all approved, the first pass lists a.script; this one
  // skips a and adds b.script, although no such file exists. Users of the list must therefore
  // accept a source path that has just a compiled file beside it, as RunDetectionScript does.
  for (const std::string& compiled : FilesWithExtension(path, kCompiledScriptExtension)) {
    if (status_ && status_->IsCancelled())
      return;
    const std::string source = WithExtension(compiled, kScriptExtension);
    const std::string full = FilePath(path, source).GetString();
    if (!listed(full) && approved(source))
      scripts.push_back(full);
  }
}

bool ExecutorScriptState::IsScriptApproved(SecurityScriptChecksum& checksum,
                                           const std::string& script_path) {
  const FilePath path(script_path);
  const std::string folder = path.GetParent().GetString();
  const std::string name = path.GetLastComponent();
  return checksum.IsApproved(folder, name) ||
         checksum.IsApproved(folder, WithExtension(name, kCompiledScriptExtension));
}

int ExecutorScriptState::CountApprovedScripts(const std::string& folder) const {
  std::list<std::string> scripts;
  // Counting makes the same approval checks as collecting, and a cancelled status cuts the number
  // short in the same way.
  CollectApprovedScripts(folder, scripts);
  return static_cast<int>(scripts.size());
}

void ExecutorScriptState::BeginRun(const StatusPtr& status) {
  // A caller without a status gets a private one, so the rest of the run can use `status_` without
  // testing it.
  status_ = status ? status : StatusPtr(new Status(0, 100));
  status_->RemoveChildStatus();
  current_script_.clear();
  // An empty name clears just the flag; the list of failed scripts carries over from earlier runs.
  MarkScript(false, std::string());
}

void ExecutorScriptState::RunDetection(const StatusPtr& status, const std::string& folder) {
  BeginRun(status);
  status_->SetStatusLabelText(FormatString(kDetectingString, folder));
  std::list<std::string> scripts;
  CollectApprovedScripts(folder, scripts);
  for (const std::string& script : scripts) {
    if (status_->IsCancelled())
      break;
    const FilePath path(script);
    // This is set before the script runs because RecordRunTimeError files its failure under the
    // current script.
    current_script_ = path.GetLastComponent();
    status_->SetStatusText(FormatString(kDetectingString, script));
    SetEventContext(script);
    // Off the source side no script is run; the loop then just sets the log context and advances
    // the status.
    if (executor_->GetFlag(ExecutorThread::kSourceSide) && !failed_) {
      StatusPtr child = status_->CreateChildStatus(true);
      child->SetRange(0, 5);
      CommandCountingScope scope(child, true, executor_->GetStorage());
      RunDetectionScript(child, script);
    }
    MarkScript(false, std::string());
    // The step is taken whether or not the script ran, so a full run advances by the number of
    // scripts collected.
    status_->IncrementStatus();
  }
  // This is reached after a cancel too, so later event lines aren't grouped under the last script.
  SetEventContext(LoadEngineString(kGeneralErrorsString));
}

void ExecutorScriptState::DetectScripts(const StatusPtr& status,
                                        std::int32_t kind,
                                        const std::string& folder) {
  TreeKindScope scope(*this, kind);
  RunDetection(status, folder);
}

void ExecutorScriptState::RunDetectionScript(const StatusPtr& /*status*/,
                                             const std::string& script_path,
                                             const std::string& folder) {
  // Clearing comes first so that an early return can't leave the path of the previous script
  // behind.
  compiled_script_path_.clear();
  FilePath path(script_path);
  if (path.GetKind() == FilePath::kRelative) {
    // An absolute path leaves the current script alone: RunDetection has already set it to the
    // bare file name.
    current_script_ = script_path;
    path = FilePath(FilePath(folder.empty() ? GetScriptsRoot() : folder), script_path);
  }
  const std::string full = path.GetString();
  if (!FileExists(full) && !FileExists(WithExtension(full, kCompiledScriptExtension))) {
    WriteBothLogs(FormatString(kScriptNotFoundString, full), 3);
    return;
  }
  win::ComPtr<kyvscript::IScript> script;
  if (win::CoCreateInstance(kyvscript::kScriptClsid, nullptr, win::CLSCTX_INPROC_SERVER,
                            kyvscript::IScript::kIid,
                            script.ReleaseAndGetVoidAddressOf()) != win::S_OK) {
    ReportScriptError();
    return;
  }
  const std::string compiler_folder = GetCompilerFolder(full, true);
  win::UniqueBstr compiled_name;
  // The chain stops at the first failure, so the compiled name is read only after all three
  // settings were accepted.
  const bool prepared =
      SetText(script, &kyvscript::IScript::SetScriptFolder, path.GetParent().GetString()) &&
      SetText(script, &kyvscript::IScript::SetScriptName, full) &&
      SetText(script, &kyvscript::IScript::SetCompilerFolder, compiler_folder) &&
      script->GetCompiledName(compiled_name.ReleaseAndGetAddressOf()) == win::S_OK;
  if (!prepared)
    return;
  compiled_script_path_ =
      compiler_folder + "\\" + win::BstrToAnsi(compiled_name.Get()).value_or(std::string());
  // Starting from E_FAIL means that a script object without the evaluator interface is logged as a
  // detection error, like a failed Detect.
  win::HRESULT result = win::E_FAIL;
  {
    // The order of these declarations matters: locals are destroyed in reverse, so the scope
    // unadvises while the handler still exists. The enclosing braces end the connection before the
    // result is logged.
    ExecutorEventHandler handler(executor_);
    EventSinkAdviseScope scope(handler, script.Get());
    win::ComPtr<kyvscript::IScriptEvaluator2> evaluator;
    if (script->QueryInterface(kyvscript::IScriptEvaluator2::kIid,
                               evaluator.ReleaseAndGetVoidAddressOf()) == win::S_OK)
      result = evaluator->Detect();
  }
  if (result != win::S_OK)
    WriteBothLogs(FormatString(kDetectionErrorString, full), 3);
}

void ExecutorScriptState::ReportScriptError() {
  // The log lines are written on every call; only the message box is limited to once per state.
  WriteBothLogs(LoadEngineString(kScriptComponentMissingString), 0);
  if (!component_message_shown_) {
    component_message_shown_ = true;
    QuorMessageBox box(LoadEngineString(kScriptComponentMissingString),
                       win::MB_OK | win::MB_ICONERROR);
  }
}

void ExecutorScriptState::RecordSyntaxError(std::int32_t code,
                                            const std::string& /*script_path*/,
                                            std::int32_t line) {
  WriteBothLogs(LoadEngineString(kHadSyntaxErrorsString), 2);
  WriteBothLogs(GetErrorText(code) + "on Line: " + std::to_string(line), 3);
  // The empty name sets the failure flag without adding the script to the failed list.
  MarkScript(true, std::string());
}

void ExecutorScriptState::RecordRunTimeError(std::int32_t code, const std::string& information) {
  WriteBothLogs(LoadEngineString(kRuntimeErrorString), 2);
  const std::string text = GetErrorText(code) + information;
  WriteBothLogs(text, 3);
  // The flag is set only when the box is really shown, so an error that comes while the option is
  // off doesn't use up the one message.
  if (!run_time_message_shown_ && BoolOption(option_names::kDisplayRuntimeErrorMessage)) {
    run_time_message_shown_ = true;
    QuorMessageBox box(text, win::MB_OK);
  }
  // For an undefined variable the failure flag is set but the failed list stays as it is; other
  // codes add the current script.
  MarkScript(true, code == kUndefinedVariableCode ? std::string() : current_script_);
}

void ExecutorScriptState::MarkScript(bool failed, const std::string& name) {
  // The flag follows every call, even one without a name. With a name the list holds it at most
  // once: failing twice adds one entry, and a later call with false removes it.
  failed_ = failed;
  if (name.empty())
    return;
  auto found = std::find(failed_scripts_.begin(), failed_scripts_.end(), name);
  if (failed && found == failed_scripts_.end())
    failed_scripts_.push_back(name);
  else if (!failed && found != failed_scripts_.end())
    failed_scripts_.erase(found);
}

std::string ExecutorScriptState::GetErrorText(std::int32_t code) {
  return LoadEngineString(ScriptErrorStringId(code));
}
