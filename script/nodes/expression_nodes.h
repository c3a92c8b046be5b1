// Comparisons, logical operators, concatenation, literals and the log-level constants: nodes
// that compute values without asking the executor.
#ifndef SCRIPT_NODES_EXPRESSION_NODES_H_
#define SCRIPT_NODES_EXPRESSION_NODES_H_

#include "script/nodes/node.h"

namespace script {

// Operator nodes: the label line, then left and right one TAB deeper.
class LabelledOperatorNode : public OperatorNode {
 public:
  using OperatorNode::OperatorNode;
  void Dump(std::string& listing, const std::string& prefix) const override;
  virtual const char* GetLabel() const = 0;
};

class EqualNode : public LabelledOperatorNode {
 public:
  VRNL_SCRIPT_NODE_NAME(EqualNode)
  using LabelledOperatorNode::LabelledOperatorNode;
  const char* GetLabel() const override { return "=="; }
  // The right operand is evaluated first; the left value decides how they compare.
  ScriptValue Evaluate(EvaluationContext& context) override;
};

class NotEqualNode : public LabelledOperatorNode {
 public:
  VRNL_SCRIPT_NODE_NAME(NotEqualNode)
  using LabelledOperatorNode::LabelledOperatorNode;
  const char* GetLabel() const override { return "!="; }
  ScriptValue Evaluate(EvaluationContext& context) override;
};

// Short-circuit: a false left operand leaves the right one unevaluated.
class AndNode : public LabelledOperatorNode {
 public:
  VRNL_SCRIPT_NODE_NAME(AndNode)
  using LabelledOperatorNode::LabelledOperatorNode;
  const char* GetLabel() const override { return "and"; }
  ScriptValue Evaluate(EvaluationContext& context) override;
};

// Short-circuit: a true left operand leaves the right one unevaluated.
class OrNode : public LabelledOperatorNode {
 public:
  VRNL_SCRIPT_NODE_NAME(OrNode)
  using LabelledOperatorNode::LabelledOperatorNode;
  const char* GetLabel() const override { return "or"; }
  ScriptValue Evaluate(EvaluationContext& context) override;
};

// `+`: text concatenation, right operand first.
class ConcatenationNode : public LabelledOperatorNode {
 public:
  VRNL_SCRIPT_NODE_NAME(ConcatenationNode)
  using LabelledOperatorNode::LabelledOperatorNode;
  const char* GetLabel() const override { return "+"; }
  ScriptValue Evaluate(EvaluationContext& context) override;
};

class BooleanNode : public ValueNode {
 public:
  VRNL_SCRIPT_NODE_NAME(BooleanNode)
  BooleanNode() = default;
  explicit BooleanNode(bool value) : ValueNode(ScriptValue::Boolean(value)) {}
  const char* GetLabel() const override { return "Boolean: "; }
};

class IntegerNode : public ValueNode {
 public:
  VRNL_SCRIPT_NODE_NAME(IntegerNode)
  IntegerNode() = default;
  explicit IntegerNode(int32_t value) : ValueNode(ScriptValue::Integer(value)) {}
  const char* GetLabel() const override { return "Integer: "; }
};

class StringNode : public ValueNode {
 public:
  VRNL_SCRIPT_NODE_NAME(StringNode)
  StringNode() = default;
  explicit StringNode(std::string_view text) : ValueNode(ScriptValue::String(text)) {}
  const char* GetLabel() const override { return "String: "; }
};

// Leaves that yield a fixed integer.
class ConstantNode : public LeafNode {
 public:
  ScriptValue Evaluate(EvaluationContext&) override { return ScriptValue::Integer(GetValue()); }
  virtual int32_t GetValue() const = 0;
};

#define VRNL_SCRIPT_CONSTANT_NODE(name, label, value)       \
  class name : public ConstantNode {                        \
   public:                                                  \
    VRNL_SCRIPT_NODE_NAME(name)                             \
    const char* GetLabel() const override { return label; } \
    int32_t GetValue() const override { return value; }     \
  };

VRNL_SCRIPT_CONSTANT_NODE(GeneralLogNode, "General", 0)
VRNL_SCRIPT_CONSTANT_NODE(ModerateLogNode, "Moderate", 1)
VRNL_SCRIPT_CONSTANT_NODE(DetailedLogNode, "Detailed", 2)
VRNL_SCRIPT_CONSTANT_NODE(VeryDetailedLogNode, "VeryDetailed", 3)

}  // namespace script

#endif  // SCRIPT_NODES_EXPRESSION_NODES_H_
