// The folders of the application, the system and Windows on the source and destination
// machines, asked of the executor. The system and Windows folders are kept in their global
// symbols after the first good answer; the application folders are asked every time.
#ifndef SCRIPT_NODES_PATH_NODES_H_
#define SCRIPT_NODES_PATH_NODES_H_

#include "script/executor.h"
#include "script/nodes/node.h"

namespace script {

class Symbol;

class PathNode : public Node {
 public:
  PathNode() = default;
  // `symbol`: the global symbol named like the keyword.
  explicit PathNode(Symbol* symbol) : symbol_(symbol) {}

  // The symbol's name, position; a name read resolves to a global function symbol when new.
  void Serialize(ScriptArchive& archive) override;
  void Dump(std::string& listing, const std::string& prefix) const override;
  ScriptValue Evaluate(EvaluationContext& context) override;

  // Makes the class's request; returns its status.
  virtual int32_t RaisePathEvent(EvaluationContext& context, TextAnswer& path) = 0;
  // Asks for the path; a good answer is kept in the symbol when the class keeps it.
  virtual ScriptValue FetchPath(EvaluationContext& context);

 protected:
  virtual bool KeepsAnswer() const = 0;

 private:
  Symbol* symbol_ = nullptr;
};

#define VRNL_SCRIPT_PATH_NODE(name, keeps)                                         \
  class name : public PathNode {                                                   \
   public:                                                                         \
    VRNL_SCRIPT_NODE_NAME(name)                                                    \
    using PathNode::PathNode;                                                      \
    int32_t RaisePathEvent(EvaluationContext& context, TextAnswer& path) override; \
                                                                                   \
   protected:                                                                      \
    bool KeepsAnswer() const override { return keeps; }                            \
  };

VRNL_SCRIPT_PATH_NODE(ApplicationPathNode, false)
VRNL_SCRIPT_PATH_NODE(NewApplicationPathNode, false)
VRNL_SCRIPT_PATH_NODE(SystemPathNode, true)
VRNL_SCRIPT_PATH_NODE(NewSystemPathNode, true)
VRNL_SCRIPT_PATH_NODE(WindowsPathNode, true)
VRNL_SCRIPT_PATH_NODE(NewWindowsPathNode, true)

#undef VRNL_SCRIPT_PATH_NODE

}  // namespace script

#endif  // SCRIPT_NODES_PATH_NODES_H_
