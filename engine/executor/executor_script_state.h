// The bookkeeping of the scripts that run on one executor: where scripts and their compiled
// files live, and the syntax and run-time errors the script engine reports.
#ifndef ENGINE_EXECUTOR_EXECUTOR_SCRIPT_STATE_H_
#define ENGINE_EXECUTOR_EXECUTOR_SCRIPT_STATE_H_

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class ExecutorThread;

class ExecutorScriptState {
 public:
  static constexpr char kApplicationScriptsFolder[] = "Application Scripts";
  static constexpr char kSystemScriptsFolder[] = "System Scripts";
  static constexpr char kScriptExtension[] = "script";
  static constexpr char kCompiledScriptExtension[] = "KYVSYM";

  explicit ExecutorScriptState(ExecutorThread* executor);
  ExecutorScriptState(const ExecutorScriptState&) = delete;
  ExecutorScriptState& operator=(const ExecutorScriptState&) = delete;
  ~ExecutorScriptState();

  // Option "Scripts Directory", or the install folder when the option is empty.
  std::string GetScriptsRoot() const;
  std::string GetApplicationScriptsFolder() const;
  std::string GetSystemScriptsFolder() const;
  // Where compiled files of the script go: its own folder when writable and not the temporary
  // folder; else, with `prefer_root`, the scripts root plus the folder's last component; else
  // that component below the temporary folder. The folder is created when missing.
  std::string GetCompilerFolder(const std::string& script_path, bool prefer_root) const;

  // The error text of the code followed by the line part, to the event and debug logs.
  void RecordSyntaxError(std::int32_t code, const std::string& script_path, std::int32_t line);
  // The error text followed by the information; shown once per state when the option asks.
  void RecordRunTimeError(std::int32_t code, const std::string& information);
  // Sets the failure flag; a name is added to (flag true) or removed from the failed scripts.
  void MarkScript(bool failed, const std::string& name);

  bool HasFailed() const { return failed_; }
  const std::list<std::string>& GetFailedScripts() const { return failed_scripts_; }
  bool IsValidating() const { return validating_; }
  void SetValidating(bool validating) { validating_ = validating; }
  const std::string& GetCurrentScript() const { return current_script_; }
  void SetCurrentScript(const std::string& script) { current_script_ = script; }

  // The text of a script error code.
  static std::string GetErrorText(std::int32_t code);

 private:
  bool failed_ = false;
  bool validating_ = false;
  bool run_time_message_shown_ = false;
  std::string current_script_;
  std::list<std::string> failed_scripts_;
  ExecutorThread* executor_;
};

#endif  // ENGINE_EXECUTOR_EXECUTOR_SCRIPT_STATE_H_
