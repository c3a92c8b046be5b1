// ApplyingEvaluator: the settings-tree walk of the applying pass on the destination machine. Each
// chosen item first enters the undo record as an option, its carried script file is put in place
// once, and the path map learns when the walk moves on to another script; then the item's apply
// function runs with the executor's sink advised. An application's item applies the shortcuts and
// menu folders that the shortcut map ties to its script, skipping broken ones as the options say.
#ifndef ENGINE_EXECUTOR_APPLYING_EVALUATOR_H_
#define ENGINE_EXECUTOR_APPLYING_EVALUATOR_H_

#include <string>

#include "engine/settings/settings_tree_evaluator.h"
#include "shared/paths/file_path.h"

class ApplyingEvaluator : public SettingsTreeEvaluator {
 public:
  ApplyingEvaluator(ExecutorScriptState& script_state,
                    const ShareableReferenceCounterPtr<SettingsTree>& tree,
                    const StatusPtr& status);

  std::string GetFunctionName(const SettingsObject& item) override;
  void BeginNode(const StatusPtr& status, SettingsTree::Node& node) override;
  win::HRESULT CallFunction(kyvscript::IScriptEvaluator* evaluator,
                            const SettingsObject& item) override;
  void ProcessNode(const StatusPtr& status, SettingsTree::Node& node) override;
  std::string GetStartedMessage(const SettingsObject& item) override;
  std::string GetStoppedMessage(const SettingsObject& item) override;

 private:
  void ApplyApplicationShortcuts(const StatusPtr& status);

  // The script of the option before, so that the path map hears of each change of script once.
  FilePath previous_script_;
};

#endif  // ENGINE_EXECUTOR_APPLYING_EVALUATOR_H_
