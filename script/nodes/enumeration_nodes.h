// Enumerations: BeginEnum hands a variable and a path to the executor, which then puts the
// next name into that variable at each EnumKey, EnumValue, EnumFiles or EnumDirectories step.
#ifndef SCRIPT_NODES_ENUMERATION_NODES_H_
#define SCRIPT_NODES_ENUMERATION_NODES_H_

#include "script/nodes/node.h"

namespace script {

class IExecutor;
class Symbol;

class BeginEnumNode : public Node {
 public:
  VRNL_SCRIPT_NODE_NAME(BeginEnumNode)
  BeginEnumNode() = default;
  BeginEnumNode(std::string variable, NodePtr path, NodePtr flags)
      : variable_(std::move(variable)), path_(std::move(path)), flags_(std::move(flags)) {}

  // Variable name, path, flags, position.
  void Serialize(ScriptArchive& archive) override;
  void Dump(std::string& listing, const std::string& prefix) const override;
  void CollectOptions(EvaluationContext& context) override;
  ScriptValue Evaluate(EvaluationContext& context) override;

 private:
  std::string variable_;
  NodePtr path_;
  NodePtr flags_;
};

// One step of an enumeration over the variable's scope.
class EnumNode : public Node {
 public:
  EnumNode() = default;
  explicit EnumNode(std::string variable) : variable_(std::move(variable)) {}

  // Variable name, position.
  void Serialize(ScriptArchive& archive) override;
  void Dump(std::string& listing, const std::string& prefix) const override;
  ScriptValue Evaluate(EvaluationContext& context) override;
  // Sends the debugging notification and makes the class's request; returns its status.
  virtual int32_t RaiseEnumEvent(EvaluationContext& context, Symbol* symbol);

 protected:
  virtual const char* GetLabel() const = 0;
  virtual int32_t Request(IExecutor& executor, Symbol* symbol) = 0;

 private:
  std::string variable_;
};

#define VRNL_SCRIPT_ENUM_NODE(name, label)                         \
  class name : public EnumNode {                                   \
   public:                                                         \
    VRNL_SCRIPT_NODE_NAME(name)                                    \
    using EnumNode::EnumNode;                                      \
                                                                   \
   protected:                                                      \
    const char* GetLabel() const override { return label; }        \
    int32_t Request(IExecutor& executor, Symbol* symbol) override; \
  };

VRNL_SCRIPT_ENUM_NODE(EnumKeyNode, "EnumKey")
VRNL_SCRIPT_ENUM_NODE(EnumValueNode, "EnumValue")
VRNL_SCRIPT_ENUM_NODE(EnumFilesNode, "EnumFiles")
VRNL_SCRIPT_ENUM_NODE(EnumDirectoriesNode, "EnumDirectories")

#undef VRNL_SCRIPT_ENUM_NODE

}  // namespace script

#endif  // SCRIPT_NODES_ENUMERATION_NODES_H_
