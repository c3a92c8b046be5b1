// Script functions, blocks, variables and assignments: the nodes that work on the program's
// symbol tables.
#ifndef SCRIPT_NODES_SYMBOL_NODES_H_
#define SCRIPT_NODES_SYMBOL_NODES_H_

#include "script/nodes/node.h"

namespace script {

class Symbol;

// A function's tree: each call opens a local table whose parent is the global table, binds
// the arguments to the parameters, runs the local declarations and the body.
class FunctionNode : public Node {
 public:
  VRNL_SCRIPT_NODE_NAME(FunctionNode)
  FunctionNode() = default;
  FunctionNode(Symbol* function, NodePtr parameters, NodePtr locals, NodePtr body)
      : function_(function),
        parameters_(std::move(parameters)),
        locals_(std::move(locals)),
        body_(std::move(body)) {}

  // Parameter list, local declarations, body, the function's name, position.
  void Serialize(ScriptArchive& archive) override;
  void Dump(std::string& listing, const std::string& prefix) const override;
  void CollectOptions(EvaluationContext& context) override;
  ScriptValue Invoke(EvaluationContext& context, ScriptValueList& arguments) override;
  ScriptValue Evaluate(EvaluationContext& context) override;

  Symbol* GetFunction() const { return function_; }

 private:
  Symbol* function_ = nullptr;
  NodePtr parameters_;
  NodePtr locals_;
  NodePtr body_;
};

// A block with its own declarations, run in a nested unnamed table.
class ScopeNode : public Node {
 public:
  VRNL_SCRIPT_NODE_NAME(ScopeNode)
  ScopeNode() = default;
  ScopeNode(NodePtr declarations, NodePtr body)
      : declarations_(std::move(declarations)), body_(std::move(body)) {}

  void Serialize(ScriptArchive& archive) override;
  void Dump(std::string& listing, const std::string& prefix) const override;
  void CollectOptions(EvaluationContext& context) override;
  ScriptValue Evaluate(EvaluationContext& context) override;

 private:
  NodePtr declarations_;
  NodePtr body_;
};

// A name declared local, or a parameter: always in the current table.
class LocalVariableNode : public Node {
 public:
  VRNL_SCRIPT_NODE_NAME(LocalVariableNode)
  LocalVariableNode() = default;
  explicit LocalVariableNode(std::string name) : name_(std::move(name)) {}

  void Serialize(ScriptArchive& archive) override;
  void Dump(std::string& listing, const std::string& prefix) const override;
  ScriptValue Evaluate(EvaluationContext& context) override;
  int32_t BindValues(EvaluationContext& context, ScriptValueList& values) override;

 private:
  std::string name_;
};

// A variable's use: looked up from the current scope outward, made global when unknown.
class VariableNode : public Node {
 public:
  VRNL_SCRIPT_NODE_NAME(VariableNode)
  VariableNode() = default;
  explicit VariableNode(std::string name) : name_(std::move(name)) {}

  void Serialize(ScriptArchive& archive) override;
  void Dump(std::string& listing, const std::string& prefix) const override;
  ScriptValue Evaluate(EvaluationContext& context) override;
  int32_t BindValues(EvaluationContext& context, ScriptValueList& values) override;

  const std::string& GetName() const { return name_; }

 private:
  std::string name_;
};

// `=`: one or several targets (left) take one or several values (right), paired from the
// right.
class AssignmentNode : public OperatorNode {
 public:
  VRNL_SCRIPT_NODE_NAME(AssignmentNode)
  using OperatorNode::OperatorNode;

  void Dump(std::string& listing, const std::string& prefix) const override;
  ScriptValue Evaluate(EvaluationContext& context) override;
  int32_t AppendValues(EvaluationContext& context, ScriptValueList& values) override;
  int32_t BindValues(EvaluationContext& context, ScriptValueList& values) override;
};

}  // namespace script

#endif  // SCRIPT_NODES_SYMBOL_NODES_H_
