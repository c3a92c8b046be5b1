// SettingsTreeEvaluator: the walk shared by the storing, applying and validating passes. For
// every item of a settings tree that the user chose, it runs one function of the item's script
// in the script engine with the executor's event sink advised, so that the function's actions
// become the executor's commands. Subclasses choose the function, what happens before and after
// the call and what is logged.
#ifndef ENGINE_SETTINGS_SETTINGS_TREE_EVALUATOR_H_
#define ENGINE_SETTINGS_SETTINGS_TREE_EVALUATOR_H_

#include <cstdint>
#include <memory>
#include <string>

#include "engine/settings/settings_tree.h"
#include "platform/com/com_ptr.h"
#include "shared/memory/counter.h"
#include "shared/process/status.h"

class ComException;
class ExecutorScriptState;
class SecurityScriptChecksum;

namespace kyvscript {
struct IScript;
struct IScriptEvaluator;
}  // namespace kyvscript

class SettingsTreeEvaluator {
 public:
  // `status` null: a new status with the range 0 to 100.
  SettingsTreeEvaluator(ExecutorScriptState& script_state,
                        const ShareableReferenceCounterPtr<SettingsTree>& tree,
                        const StatusPtr& status,
                        std::string progress_text);
  SettingsTreeEvaluator(const SettingsTreeEvaluator&) = delete;
  SettingsTreeEvaluator& operator=(const SettingsTreeEvaluator&) = delete;
  virtual ~SettingsTreeEvaluator();

  // Walks the whole tree reporting to `status` (null: the evaluator's status); at the end the
  // status text is empty and its child status removed.
  void Evaluate(const StatusPtr& status);
  // The number of steps that Evaluate advances its status by over this tree.
  std::int32_t CountItems() const;

  void SetStatus(const StatusPtr& status);
  StatusPtr GetStatus() const { return status_; }

  // The folder that the items' script paths are below; the script state's scripts root unless
  // set.
  void SetScriptsFolder(const std::string& folder) { scripts_folder_ = folder; }

  // The documents item while document extensions are ignored, the application item while
  // applications are not shown for migration.
  static bool IsSkippedOption(const SettingsObject& item);

  // The slots each pass fills in, in the order of their table.
  // The function of the item's script to call; empty: none.
  virtual std::string GetFunctionName(const SettingsObject& item) = 0;
  // The first step on a chosen item, before its script is checked.
  virtual void BeginNode(const StatusPtr& status, SettingsTree::Node& node) = 0;
  virtual win::HRESULT CallFunction(kyvscript::IScriptEvaluator* evaluator,
                                    const SettingsObject& item) = 0;
  // The item's own work after its function ran (or failed).
  virtual void ProcessNode(const StatusPtr& status, SettingsTree::Node& node) = 0;
  virtual std::string GetStartedMessage(const SettingsObject& item) = 0;
  virtual std::string GetStoppedMessage(const SettingsObject& item) = 0;

 protected:
  ExecutorScriptState& GetScriptState() const { return script_state_; }
  const ShareableReferenceCounterPtr<SettingsTree>& GetTree() const { return tree_; }
  // The names from the root's children down to the item being evaluated, joined by "\".
  const std::string& GetItemPath() const { return item_path_; }
  // How many levels of the walk are running.
  std::int32_t GetDepth() const { return depth_.GetValue(); }
  // The item's script file below the scripts folder of the walk.
  std::string GetScriptFile(const SettingsObject& item) const;

 private:
  class ItemPathScope;

  void EvaluateNode(const StatusPtr& status, SettingsTree::Node& node);
  bool ShouldEvaluate(SettingsTree::Node& node, const StatusPtr& status);
  // Runs the item's function; a failure marks its script failed and is logged.
  void RunFunction(const StatusPtr& status, SettingsTree::Node& node);
  void CallWithSink(const StatusPtr& child, const SettingsObject& item);
  void SetupScript(const SettingsObject& item, const StatusPtr& status);
  void ReportFailure(const ComException& error, const SettingsObject& item);
  bool HasScriptFailed(const SettingsObject& item) const;
  std::int32_t CountSteps(const SettingsTree::Node& node) const;
  std::string GetScriptsFolder() const;

  ExecutorScriptState& script_state_;
  ShareableReferenceCounterPtr<SettingsTree> tree_;
  std::string progress_text_;
  std::string item_path_;
  StatusPtr status_;
  Counter depth_;
  std::string scripts_folder_;
  // The scripts folder of the running walk: passed along, never put into the process's options.
  std::string walk_scripts_folder_;
  win::ComPtr<kyvscript::IScript> script_;
  std::unique_ptr<SecurityScriptChecksum> checksum_;
};

#endif  // ENGINE_SETTINGS_SETTINGS_TREE_EVALUATOR_H_
