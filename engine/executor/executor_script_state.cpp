#include "engine/executor/executor_script_state.h"

#include <algorithm>

#include "engine/executor/executor_logs.h"
#include "engine/executor/script_strings.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/storage/engine_strings.h"
#include "platform/win/files.h"
#include "platform/win/paths.h"
#include "platform/win/types.h"
#include "shared/paths/file_path.h"
#include "shared/paths/install_path.h"
#include "shared/ui/quor_message_box.h"

namespace {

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

void WriteBothLogs(const std::string& text, int level) {
  ExecutorLogs::WriteEvent(text, level);
  ExecutorLogs::WriteDebug(text, level);
}

}  // namespace

ExecutorScriptState::ExecutorScriptState(ExecutorThread* executor) : executor_(executor) {}

ExecutorScriptState::~ExecutorScriptState() = default;

std::string ExecutorScriptState::GetScriptsRoot() const {
  std::string root = StringOption(option_names::kScriptsDirectory);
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
    if (win::GetTempFileName(folder.GetString().c_str(), "kyv", 0, probe) != 0) {
      // The probe only shows that the folder is writable; it must not stay behind.
      win::DeleteFile(probe);
      return folder.GetString();
    }
  }
  const FilePath base = prefer_root ? FilePath(GetScriptsRoot()) : temp;
  const FilePath chosen(base, folder.GetLastComponent());
  chosen.CreateDirectory();
  return chosen.GetString();
}

void ExecutorScriptState::RecordSyntaxError(std::int32_t code,
                                            const std::string& /*script_path*/,
                                            std::int32_t line) {
  WriteBothLogs(LoadEngineString(kHadSyntaxErrorsString), 2);
  WriteBothLogs(GetErrorText(code) + "on Line: " + std::to_string(line), 3);
  MarkScript(true, std::string());
}

void ExecutorScriptState::RecordRunTimeError(std::int32_t code, const std::string& information) {
  WriteBothLogs(LoadEngineString(kRuntimeErrorString), 2);
  const std::string text = GetErrorText(code) + information;
  WriteBothLogs(text, 3);
  if (!run_time_message_shown_ && BoolOption(option_names::kDisplayRuntimeErrorMessage)) {
    run_time_message_shown_ = true;
    QuorMessageBox box(text, win::MB_OK);
  }
  MarkScript(true, code == kUndefinedVariableCode ? std::string() : current_script_);
}

void ExecutorScriptState::MarkScript(bool failed, const std::string& name) {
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
