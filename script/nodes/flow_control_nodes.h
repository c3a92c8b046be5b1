// Nodes that steer evaluation (If, While, Break, Return, Exit, calls) and the Execute,
// Language and Languages statements.
#ifndef SCRIPT_NODES_FLOW_CONTROL_NODES_H_
#define SCRIPT_NODES_FLOW_CONTROL_NODES_H_

#include "script/nodes/node.h"

namespace script {

class Symbol;

class IfNode : public Node {
 public:
  VRNL_SCRIPT_NODE_NAME(IfNode)
  IfNode() = default;
  IfNode(NodePtr condition, NodePtr then_branch, NodePtr else_branch)
      : condition_(std::move(condition)),
        then_(std::move(then_branch)),
        else_(std::move(else_branch)) {}

  void Serialize(ScriptArchive& archive) override;
  void Dump(std::string& listing, const std::string& prefix) const override;
  void CollectOptions(EvaluationContext& context) override;
  ScriptValue Evaluate(EvaluationContext& context) override;

 private:
  NodePtr condition_;
  NodePtr then_;
  NodePtr else_;
};

class WhileNode : public Node {
 public:
  VRNL_SCRIPT_NODE_NAME(WhileNode)
  WhileNode() = default;
  WhileNode(NodePtr condition, NodePtr body)
      : condition_(std::move(condition)), body_(std::move(body)) {}

  void Serialize(ScriptArchive& archive) override;
  void Dump(std::string& listing, const std::string& prefix) const override;
  void CollectOptions(EvaluationContext& context) override;
  ScriptValue Evaluate(EvaluationContext& context) override;

 private:
  NodePtr condition_;
  NodePtr body_;
};

class BreakNode : public LeafNode {
 public:
  VRNL_SCRIPT_NODE_NAME(BreakNode)
  const char* GetLabel() const override { return "Break"; }
  ScriptValue Evaluate(EvaluationContext& context) override;
};

class ReturnNode : public UnaryNode {
 public:
  VRNL_SCRIPT_NODE_NAME(ReturnNode)
  using UnaryNode::UnaryNode;
  void Dump(std::string& listing, const std::string& prefix) const override;
  ScriptValue Evaluate(EvaluationContext& context) override;
};

// Reports run-time error 8 with its message and ends the entry as failed.
class ExitNode : public TextStatementNode {
 public:
  VRNL_SCRIPT_NODE_NAME(ExitNode)
  ExitNode() = default;
  explicit ExitNode(NodePtr message) : TextStatementNode(std::move(message), nullptr) {}
  void Dump(std::string& listing, const std::string& prefix) const override;
  ScriptValue Evaluate(EvaluationContext& context) override;
};

// The call of a script function. The symbol belongs to the program's global table.
class CallNode : public Node {
 public:
  VRNL_SCRIPT_NODE_NAME(CallNode)
  CallNode() = default;
  CallNode(Symbol* function, NodePtr arguments)
      : function_(function), arguments_(std::move(arguments)) {}

  // Argument expression, the function's name, position.
  void Serialize(ScriptArchive& archive) override;
  void Dump(std::string& listing, const std::string& prefix) const override;
  void CollectOptions(EvaluationContext& context) override;
  ScriptValue Evaluate(EvaluationContext& context) override;

  Symbol* GetFunction() const { return function_; }

 private:
  Symbol* function_ = nullptr;
  NodePtr arguments_;
};

class ExecuteNode : public Node {
 public:
  VRNL_SCRIPT_NODE_NAME(ExecuteNode)
  ExecuteNode() = default;
  ExecuteNode(NodePtr path, NodePtr parameters, NodePtr flags)
      : path_(std::move(path)), parameters_(std::move(parameters)), flags_(std::move(flags)) {}

  void Serialize(ScriptArchive& archive) override;
  void Dump(std::string& listing, const std::string& prefix) const override;
  void CollectOptions(EvaluationContext& context) override;
  ScriptValue Evaluate(EvaluationContext& context) override;

 private:
  NodePtr path_;
  NodePtr parameters_;
  NodePtr flags_;
};

class LanguageNode : public LeafNode {
 public:
  VRNL_SCRIPT_NODE_NAME(LanguageNode)
  const char* GetLabel() const override { return "Language"; }
  ScriptValue Evaluate(EvaluationContext& context) override;
};

class LanguagesNode : public UnaryNode {
 public:
  VRNL_SCRIPT_NODE_NAME(LanguagesNode)
  using UnaryNode::UnaryNode;
  void Dump(std::string& listing, const std::string& prefix) const override;
  ScriptValue Evaluate(EvaluationContext& context) override;
};

}  // namespace script

#endif  // SCRIPT_NODES_FLOW_CONTROL_NODES_H_
