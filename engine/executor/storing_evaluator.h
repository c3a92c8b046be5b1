// StoringEvaluator: the settings-tree walk of the storing pass on the source machine. Each chosen
// item's store function runs with the executor's sink advised, so its store events fill the
// storage; afterwards the item's script file is kept when the tree carries its scripts, and an
// application's item stores the shortcuts and menu folders that the shortcut map ties to its
// script.
#ifndef ENGINE_EXECUTOR_STORING_EVALUATOR_H_
#define ENGINE_EXECUTOR_STORING_EVALUATOR_H_

#include <string>

#include "engine/settings/settings_tree_evaluator.h"

class StoringEvaluator : public SettingsTreeEvaluator {
 public:
  StoringEvaluator(ExecutorScriptState& script_state,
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
  // The shortcut and menu folder of each mapping of the current script.
  void StoreApplicationShortcuts(const StatusPtr& status);
};

#endif  // ENGINE_EXECUTOR_STORING_EVALUATOR_H_
