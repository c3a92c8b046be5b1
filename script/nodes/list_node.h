// Statement sequences and value lists: trees of list nodes whose non-list operands, read left
// to right, are the elements. Each list node joins a red-black tree when it is made, so the
// depth of a list (and of the recursion that evaluates it) grows with the logarithm of its
// length.
#ifndef SCRIPT_NODES_LIST_NODE_H_
#define SCRIPT_NODES_LIST_NODE_H_

#include "script/nodes/node.h"

namespace script {

class ListNode : public OperatorNode {
 public:
  enum Colour : uint8_t { kBlack = 0, kRed = 1 };

  bool IsList() const override { return true; }
  // Colour byte, left, right, position.
  void Serialize(ScriptArchive& archive) override;

  Colour GetColour() const { return colour_; }

  // Joins `list` (the new node, its operands still empty) with `left` and `right` and
  // returns the root of the balanced result.
  static NodePtr Join(std::unique_ptr<ListNode> list, NodePtr left, NodePtr right);

 private:
  static ListNode* AsList(const NodePtr& node);
  static bool IsRed(const NodePtr& node);
  static NodePtr InsertAtRightEnd(NodePtr tree, std::unique_ptr<ListNode> node, bool from_right);
  static NodePtr InsertAtLeftEnd(NodePtr tree, std::unique_ptr<ListNode> node, bool from_right);
  static NodePtr RotateLeft(NodePtr tree);
  static NodePtr RotateRight(NodePtr tree);

  Colour colour_ = kBlack;
};

// `,`: a value list. Evaluates to the empty value; its elements count only as values.
class CommaNode : public ListNode {
 public:
  static constexpr char kClassName[] = "CommaNode";
  static NodePtr Make(NodePtr left, NodePtr right);

  const char* GetClassName() const override { return kClassName; }
  void Dump(std::string& listing, const std::string& prefix) const override;
  ScriptValue Evaluate(EvaluationContext& context) override;
  int32_t AppendValues(EvaluationContext& context, ScriptValueList& values) override;
  int32_t BindValues(EvaluationContext& context, ScriptValueList& values) override;
};

// A statement sequence: stops at the first statement that does not end normally, and tests
// for cancellation before each statement.
class SemicolonNode : public ListNode {
 public:
  static constexpr char kClassName[] = "SemicolonNode";
  static NodePtr Make(NodePtr left, NodePtr right);

  const char* GetClassName() const override { return kClassName; }
  void Dump(std::string& listing, const std::string& prefix) const override;
  ScriptValue Evaluate(EvaluationContext& context) override;
};

}  // namespace script

#endif  // SCRIPT_NODES_LIST_NODE_H_
