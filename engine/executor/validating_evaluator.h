// ValidatingEvaluator: the settings-tree walk of the validating pass after an apply. Each chosen
// item's validate function runs with its messages filed under the item in the tree log; the
// item's carried script is put in place once and the path map hears of each change of script.
#ifndef ENGINE_EXECUTOR_VALIDATING_EVALUATOR_H_
#define ENGINE_EXECUTOR_VALIDATING_EVALUATOR_H_

#include <string>

#include "engine/settings/settings_tree_evaluator.h"
#include "shared/paths/file_path.h"

class ValidatingEvaluator : public SettingsTreeEvaluator {
 public:
  ValidatingEvaluator(ExecutorScriptState& script_state,
                      const ShareableReferenceCounterPtr<SettingsTree>& tree,
                      const StatusPtr& status);

  std::string GetFunctionName(const SettingsObject& item) override;
  void BeginNode(const StatusPtr& status, SettingsTree::Node& node) override;
  win::HRESULT CallFunction(kyvscript::IScriptEvaluator* evaluator,
                            const SettingsObject& item) override;
  void ProcessNode(const StatusPtr&, SettingsTree::Node&) override {}
  std::string GetStartedMessage(const SettingsObject& item) override;
  std::string GetStoppedMessage(const SettingsObject& item) override;

 private:
  // The script of the item before.
  FilePath previous_script_;
};

#endif  // ENGINE_EXECUTOR_VALIDATING_EVALUATOR_H_
