// The root of every node class of a script's syntax tree and the shapes the node families
// share. A node owns its operands; an optional operand that the script leaves out is null.
#ifndef SCRIPT_NODES_NODE_H_
#define SCRIPT_NODES_NODE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "script/script_value.h"

namespace script {

// The registered class name of a concrete node class, also what GetClassName answers.
#define VRNL_SCRIPT_NODE_NAME(name)           \
  static constexpr char kClassName[] = #name; \
  const char* GetClassName() const override { \
    return kClassName;                        \
  }

class EvaluationContext;
class ScriptArchive;
class Node;

using NodePtr = std::unique_ptr<Node>;

class Node {
 public:
  Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  virtual ~Node();

  // The name the class is registered under with the node factory.
  virtual const char* GetClassName() const = 0;
  // Writes or reads the node's fields; the base handles the source position word.
  virtual void Serialize(ScriptArchive& archive);
  virtual bool IsList() const { return false; }
  // Writes the node's lines into the symbol listing, each starting with `prefix`.
  virtual void Dump(std::string& listing, const std::string& prefix) const;
  // The option pass: visits the operands; option and document-extension statements report
  // themselves.
  virtual void CollectOptions(EvaluationContext& context);
  // Evaluates the node; a function binds the arguments first.
  virtual ScriptValue Invoke(EvaluationContext& context, ScriptValueList& arguments);
  virtual ScriptValue Evaluate(EvaluationContext& context) = 0;
  // Pushes the node's values at the end of the list; returns how many.
  virtual int32_t AppendValues(EvaluationContext& context, ScriptValueList& values);
  // Takes values from the end of the list into the node's targets; returns how many.
  virtual int32_t BindValues(EvaluationContext& context, ScriptValueList& values);

  // Line in the low 24 bits, source file index in the high 8 bits; 0 when unknown.
  uint32_t GetPosition() const { return position_; }
  void SetPosition(uint32_t position) { position_ = position; }

 protected:
  void SerializePosition(ScriptArchive& archive);
  void ReportDebug(EvaluationContext& context, int32_t flags) const;

 private:
  uint32_t position_ = 0;
};

// Helpers for operands that may be absent.
ScriptValue EvaluateOperand(const NodePtr& operand, EvaluationContext& context);
void DumpOperand(const NodePtr& operand, std::string& listing, const std::string& prefix);
void CollectOperand(const NodePtr& operand, EvaluationContext& context);
// One object reference through the node factory, null for an absent operand.
void SerializeOperand(ScriptArchive& archive, NodePtr& operand);
void SerializeName(ScriptArchive& archive, std::string& name);
void DumpLine(std::string& listing, const std::string& prefix, const std::string& text);

// A node without operands: one label line.
class LeafNode : public Node {
 public:
  void Dump(std::string& listing, const std::string& prefix) const override;
  virtual const char* GetLabel() const = 0;
};

class UnaryNode : public Node {
 public:
  UnaryNode() = default;
  explicit UnaryNode(NodePtr operand) : operand_(std::move(operand)) {}

  void Serialize(ScriptArchive& archive) override;
  void Dump(std::string& listing, const std::string& prefix) const override;
  void CollectOptions(EvaluationContext& context) override;

  const Node* GetOperand() const { return operand_.get(); }

 protected:
  NodePtr operand_;
};

class BinaryNode : public UnaryNode {
 public:
  BinaryNode() = default;
  BinaryNode(NodePtr first, NodePtr second)
      : UnaryNode(std::move(first)), second_(std::move(second)) {}

  // Second operand, first operand, position.
  void Serialize(ScriptArchive& archive) override;
  void Dump(std::string& listing, const std::string& prefix) const override;
  void CollectOptions(EvaluationContext& context) override;

 protected:
  NodePtr second_;
};

class OperatorNode : public Node {
 public:
  OperatorNode() = default;
  OperatorNode(NodePtr left, NodePtr right) : left_(std::move(left)), right_(std::move(right)) {}

  void Serialize(ScriptArchive& archive) override;
  void Dump(std::string& listing, const std::string& prefix) const override;
  void CollectOptions(EvaluationContext& context) override;

  const Node* GetLeft() const { return left_.get(); }
  const Node* GetRight() const { return right_.get(); }

 protected:
  NodePtr left_;
  NodePtr right_;
};

// A literal: one line with the prefix, the label and the value's text.
class ValueNode : public Node {
 public:
  ValueNode() = default;
  explicit ValueNode(ScriptValue value) : value_(std::move(value)) {}

  void Serialize(ScriptArchive& archive) override;
  void Dump(std::string& listing, const std::string& prefix) const override;
  ScriptValue Evaluate(EvaluationContext& context) override;
  virtual const char* GetLabel() const = 0;

 protected:
  ScriptValue value_;
};

class TextStatementNode : public Node {
 public:
  TextStatementNode() = default;
  TextStatementNode(NodePtr first, NodePtr second)
      : first_(std::move(first)), second_(std::move(second)) {}

  void Serialize(ScriptArchive& archive) override;
  void Dump(std::string& listing, const std::string& prefix) const override;
  void CollectOptions(EvaluationContext& context) override;

 protected:
  NodePtr first_;
  NodePtr second_;
};

}  // namespace script

#endif  // SCRIPT_NODES_NODE_H_
