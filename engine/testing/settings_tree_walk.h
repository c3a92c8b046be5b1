// A settings-tree walk for evaluator tests: drives an evaluator's slots over a hand-built tree in
// the order of the real walk (GetFunctionName, BeginNode, CallFunction in an executing counting
// scope with the executor's sink advised on a real script object, FlushStorers, ProcessNode), for
// every node with a function in pre-order whatever its state, without the real walk's approval and
// skip rules, its status steps or its logs. The script object is the caller's, set up for the
// items' script.
#ifndef ENGINE_TESTING_SETTINGS_TREE_WALK_H_
#define ENGINE_TESTING_SETTINGS_TREE_WALK_H_

#include <vector>

#include "engine/executor/executor_command.h"
#include "engine/executor/executor_event_handler.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/settings/settings_tree_evaluator.h"
#include "platform/com/com_ptr.h"
#include "script/server/script_interfaces.h"

namespace engine_testing {

class SettingsTreeWalk {
 public:
  SettingsTreeWalk(ExecutorThread& executor, kyvscript::IScript* script)
      : executor_(executor), script_(script) {}

  // Walks the children of `node` and their subtrees; the results of the calls, in order.
  std::vector<win::HRESULT> Walk(SettingsTreeEvaluator& evaluator,
                                 SettingsTree::Node& node,
                                 const StatusPtr& status) {
    std::vector<win::HRESULT> results;
    WalkChildren(evaluator, node, status, results);
    return results;
  }

 private:
  void WalkChildren(SettingsTreeEvaluator& evaluator,
                    SettingsTree::Node& node,
                    const StatusPtr& status,
                    std::vector<win::HRESULT>& results) {
    for (auto& child : node.children) {
      Visit(evaluator, *child, status, results);
      WalkChildren(evaluator, *child, status, results);
    }
  }

  void Visit(SettingsTreeEvaluator& evaluator,
             SettingsTree::Node& node,
             const StatusPtr& status,
             std::vector<win::HRESULT>& results) {
    executor_.GetScriptState().SetCurrentScript(node.item.GetScriptPath());
    if (evaluator.GetFunctionName(node.item).empty())
      return;
    {
      StatusPtr child = status->CreateChildStatus(true);
      evaluator.BeginNode(child, node);
      ExecutorEventHandler handler(&executor_);
      const EventSinkAdviseScope sink(handler, script_);
      win::ComPtr<kyvscript::IScriptEvaluator> script_evaluator;
      script_->QueryInterface(kyvscript::IScriptEvaluator::kIid,
                              script_evaluator.ReleaseAndGetVoidAddressOf());
      {
        const CommandCountingScope counting(child, true, executor_.GetStorage());
        results.push_back(script_evaluator
                              ? evaluator.CallFunction(script_evaluator.Get(), node.item)
                              : win::E_NOINTERFACE);
      }
      executor_.FlushStorers();
      status->RemoveChildStatus();
    }
    evaluator.ProcessNode(status, node);
  }

  ExecutorThread& executor_;
  kyvscript::IScript* script_;
};

}  // namespace engine_testing

#endif  // ENGINE_TESTING_SETTINGS_TREE_WALK_H_
