// The bookkeeping of the scripts that run on one executor: where scripts and their compiled
// files live, which scripts are approved, the detection runs, and the syntax and run-time errors
// the script engine reports.
#ifndef ENGINE_EXECUTOR_EXECUTOR_SCRIPT_STATE_H_
#define ENGINE_EXECUTOR_EXECUTOR_SCRIPT_STATE_H_

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "engine/executor/script_information.h"
#include "shared/process/status.h"

class ExecutorThread;
class SecurityScriptChecksum;
class SettingsObject;
class SettingsTree;
class ShortcutMap;

class ExecutorScriptState {
 public:
  static constexpr char kApplicationScriptsFolder[] = "Application Scripts";
  static constexpr char kSystemScriptsFolder[] = "System Scripts";
  static constexpr char kScriptExtension[] = "script";
  static constexpr char kCompiledScriptExtension[] = "KYVSYM";
  // The name of the path mapping in which a script's detection records its application's folder.
  static constexpr char kApplicationPathName[] = "APPLICATIONPATH";
  // The tree kind while no detection run names one: options then reach no settings tree.
  static constexpr std::int32_t kNoTreeKind = 1024;

  explicit ExecutorScriptState(ExecutorThread* executor);
  ExecutorScriptState(const ExecutorScriptState&) = delete;
  ExecutorScriptState& operator=(const ExecutorScriptState&) = delete;
  ~ExecutorScriptState();

  // Option "Scripts Directory", or the install folder when the option is empty.
  std::string GetScriptsRoot() const;
  std::string GetApplicationScriptsFolder() const;
  std::string GetSystemScriptsFolder() const;
  // The folder of the tree's scripts: the scripts root with the folder of its kind.
  std::string GetTreeScriptsFolder(const SettingsTree& tree) const;
  // Where compiled files of the script go: its own folder when writable and not the temporary
  // folder; else, with `prefer_root`, the scripts root plus the folder's last component; else
  // that component below the temporary folder. The folder is created when missing.
  std::string GetCompilerFolder(const std::string& script_path, bool prefer_root) const;

  // The scripts of the folder (below the scripts root unless absolute) that KYVSecurity approves:
  // each approved source file, then the source of each compiled file whose source is not listed
  // yet and whose source or compiled file is approved.
  void CollectApprovedScripts(const std::string& folder, std::list<std::string>& scripts) const;
  int CountApprovedScripts(const std::string& folder) const;
  // The integrity check before a script's function runs: KYVSecurity approves the script file,
  // or else its compiled file.
  static bool IsScriptApproved(SecurityScriptChecksum& checksum, const std::string& script_path);

  // Runs the detection function of every approved script of the folder, until the status is
  // cancelled.
  void RunDetection(const StatusPtr& status, const std::string& folder);
  // RunDetection with the options of the scripts going to the settings tree of `kind`; the tree
  // kind and the current script are cleared afterwards.
  void DetectScripts(const StatusPtr& status, std::int32_t kind, const std::string& folder);
  // Runs the detection function of one script; a relative path lies below `folder`, the scripts
  // root when empty, and becomes the current script.
  void RunDetectionScript(const StatusPtr& status,
                          const std::string& script_path,
                          const std::string& folder = std::string());

  // Walks the selected System and Application settings trees with a storing evaluator each, the
  // scripts of each below its own scripts folder. The guided-migration tree is not stored.
  void RunStoring(const StatusPtr& status);
  // The steps that RunStoring advances its status by.
  std::int32_t CountStoreItems();
  // While the running tree carries its own scripts: stores the script file into the storage,
  // once per script for the executor's life, reporting to `status`.
  void StoreScriptFile(const StatusPtr& status, const std::string& script_file);
  // Walks the selected System and Application settings trees with an applying evaluator each, the
  // scripts of each below its own scripts folder. The guided-migration tree is not applied.
  void RunApplying(const StatusPtr& status);
  // Deletes the tree log, then walks each selected settings tree (the guided-migration tree too)
  // with a validating evaluator, validate functions' lines going to the tree log.
  void RunValidating(const StatusPtr& status);
  // The steps that RunValidating advances its status by.
  std::int32_t CountValidateItems();
  // Once per state, before applying or validating on the destination (or from a local storage
  // being read): the application tree is built and the storage takes the executor's path map.
  void PrepareApplication(const StatusPtr& status);
  // Runs the detection of every Application tree item again on a worker thread and waits for
  // it, so that the path map holds the applications' paths on this machine; true when it ran
  // through.
  bool MergeApplicationPaths(const StatusPtr& status);
  // While the running tree carries its own scripts: puts the item's script file (`script_file`,
  // as captured) below the temporary folder once per script, runs its detection when KYVSecurity
  // approves it, and points the item at the placed file. A relative script path that would leave
  // the temporary folder is refused and logged.
  void ApplyScriptFile(const StatusPtr& status,
                       SettingsObject& item,
                       const std::string& script_file,
                       std::int32_t tree_kind);
  bool HasTreeScripts() const { return tree_scripts_; }
  void SetTreeScripts(bool carried) { tree_scripts_ = carried; }

  // The error text of the code followed by the line part, to the event and debug logs.
  void RecordSyntaxError(std::int32_t code, const std::string& script_path, std::int32_t line);
  // The error text followed by the information; shown once per state when the option asks.
  void RecordRunTimeError(std::int32_t code, const std::string& information);
  // The script component could not be made: text 9541 to the event and debug logs, shown once
  // per state in a message box.
  void ReportScriptError();
  // Sets the failure flag; a name is added to (flag true) or removed from the failed scripts.
  void MarkScript(bool failed, const std::string& name);

  bool HasFailed() const { return failed_; }
  const std::list<std::string>& GetFailedScripts() const { return failed_scripts_; }
  bool IsValidating() const { return validating_; }
  void SetValidating(bool validating) { validating_ = validating; }
  const std::string& GetCurrentScript() const { return current_script_; }
  // The current script, in its short form when it names an existing file.
  std::string GetScriptPath() const;
  void SetCurrentScript(const std::string& script) { current_script_ = script; }
  const std::string& GetCompiledScriptPath() const { return compiled_script_path_; }
  // The settings tree (0 System, 1 Application, 2 guided migration) that the running detection
  // fills; kNoTreeKind outside a detection run.
  std::int32_t GetTreeKind() const { return tree_kind_; }
  void SetTreeKind(std::int32_t kind) { tree_kind_ = kind; }
  // What the script's last Detect found; the items it defines take its icon.
  const std::string& GetDetectedFile() const { return detected_file_; }
  void SetDetectedFile(const std::string& file) { detected_file_ = file; }
  // The profile a per-profile pass works on: its path in the account-profile tree and its
  // account; both empty for the logged-on user.
  const std::string& GetProfilePath() const { return profile_path_; }
  void SetProfilePath(const std::string& path) { profile_path_ = path; }
  const std::string& GetProfileAccountName() const { return profile_account_name_; }
  void SetProfileAccountName(const std::string& account) { profile_account_name_ = account; }
  StatusPtr GetStatus() const { return status_; }
  ExecutorThread* GetExecutor() const { return executor_; }

  // This machine's shortcut map, made and filled from its special folders on the first call
  // (with `status`, when given, made uninterruptable and showing what it does).
  ShareableReferenceCounterPtr<ShortcutMap> GetLocalShortcutMap(const StatusPtr& status);
  // The map the scripts use, made on first use: the peer's map fetched over the connection when
  // the executor is connected and `allow_remote`, else the local map. The migration's thread
  // only.
  ShareableReferenceCounterPtr<ShortcutMap> GetShortcutMap(const StatusPtr& status,
                                                           bool allow_remote);
  // The source machine's map as a KYV file holds it: GetShortcutMap answers it from then on.
  void SetSourceShortcutMap(const ShareableReferenceCounterPtr<ShortcutMap>& map);

  // The text of a script error code.
  static std::string GetErrorText(std::int32_t code);

  // Appends the compiled scripts of both script folders that match `pattern` ("*.*" when empty)
  // to `list`, reporting each on the status; true when at least one was found.
  bool CollectScriptInformation(ScriptInformationList& list,
                                const StatusPtr& status,
                                const std::string& pattern) const;
  // Fills the client list with this machine's scripts and the server list with the other
  // machine's, then removes every pair that matches: the lists keep the scripts that differ.
  void CompareScripts(const StatusPtr& status);
  // Twice the number of files in the two script folders: the range of a comparison.
  int CountScriptFiles() const;
  ScriptInformationList& GetServerScripts() { return server_scripts_; }
  ScriptInformationList& GetClientScripts() { return client_scripts_; }

 private:
  // The System, Application and guided-migration trees as they are, those whose root is
  // selected.
  std::vector<ShareableReferenceCounterPtr<SettingsTree>> GetStoredTrees() const;
  // Once per state, before a pass first handles a built guided-migration tree: the server's
  // scripts folder is cleared and the chosen applications' scripts are made and compiled.
  void MakeGuidedScripts(const SettingsTree& tree);
  // Makes the status the state's status without its child, forgets the current script and
  // clears the failure flag.
  void BeginRun(const StatusPtr& status);

  StatusPtr status_;
  bool failed_ = false;
  bool validating_ = false;
  bool component_message_shown_ = false;
  bool run_time_message_shown_ = false;
  bool tree_scripts_ = false;
  bool application_prepared_ = false;
  bool guided_scripts_made_ = false;
  // The temporary folder in its long form, where carried scripts are placed; found once.
  std::string temporary_scripts_folder_;
  std::string current_script_;
  std::list<std::string> failed_scripts_;
  std::string compiled_script_path_;
  std::int32_t tree_kind_ = kNoTreeKind;
  std::string detected_file_;
  std::string profile_path_;
  std::string profile_account_name_;
  // Upper-cased paths of the script files already stored.
  std::vector<std::string> handled_scripts_;
  // The local map is also served to the peer, from the connection's thread.
  std::mutex local_shortcut_map_lock_;
  ShareableReferenceCounterPtr<ShortcutMap> local_shortcut_map_;
  ShareableReferenceCounterPtr<ShortcutMap> shortcut_map_;
  bool source_map_read_ = false;
  ScriptInformationList server_scripts_;
  ScriptInformationList client_scripts_;
  ExecutorThread* executor_;
};

#endif  // ENGINE_EXECUTOR_EXECUTOR_SCRIPT_STATE_H_
