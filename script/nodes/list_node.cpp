#include "script/nodes/list_node.h"

#include "script/evaluation_context.h"
#include "script/script_archive.h"

namespace script {

void ListNode::Serialize(ScriptArchive& archive) {
  if (archive.IsLoading())
    colour_ = archive.ReadUInt8() ? kRed : kBlack;
  else
    archive.WriteUInt8(colour_);
  OperatorNode::Serialize(archive);
}

ListNode* ListNode::AsList(const NodePtr& node) {
  return node && node->IsList() ? static_cast<ListNode*>(node.get()) : nullptr;
}

bool ListNode::IsRed(const NodePtr& node) {
  ListNode* list = AsList(node);
  return list && list->colour_ == kRed;
}

NodePtr ListNode::RotateLeft(NodePtr tree) {
  ListNode* h = AsList(tree);
  NodePtr x = std::move(h->right_);
  ListNode* xl = AsList(x);
  h->right_ = std::move(xl->left_);
  xl->left_ = std::move(tree);
  return x;
}

NodePtr ListNode::RotateRight(NodePtr tree) {
  ListNode* h = AsList(tree);
  NodePtr x = std::move(h->left_);
  ListNode* xl = AsList(x);
  h->left_ = std::move(xl->right_);
  xl->right_ = std::move(tree);
  return x;
}

// Top-down insertion: 4-nodes are split on the way down, and rotations on the way back up
// keep two reds from following each other.
NodePtr ListNode::InsertAtRightEnd(NodePtr tree, std::unique_ptr<ListNode> node, bool from_right) {
  ListNode* h = AsList(tree);
  if (IsRed(h->left_) && IsRed(h->right_)) {
    h->colour_ = kRed;
    AsList(h->left_)->colour_ = kBlack;
    AsList(h->right_)->colour_ = kBlack;
  }
  if (AsList(h->right_)) {
    h->right_ = InsertAtRightEnd(std::move(h->right_), std::move(node), true);
  } else {
    node->colour_ = kRed;
    node->left_ = std::move(h->right_);
    h->right_ = std::move(node);
  }
  if (h->colour_ == kRed && IsRed(h->right_) && !from_right) {
    tree = RotateLeft(std::move(tree));
    h = AsList(tree);
  }
  if (IsRed(h->right_) && IsRed(AsList(h->right_)->right_)) {
    tree = RotateLeft(std::move(tree));
    h = AsList(tree);
    h->colour_ = kBlack;
    AsList(h->left_)->colour_ = kRed;
  }
  return tree;
}

NodePtr ListNode::InsertAtLeftEnd(NodePtr tree, std::unique_ptr<ListNode> node, bool from_right) {
  ListNode* h = AsList(tree);
  if (IsRed(h->left_) && IsRed(h->right_)) {
    h->colour_ = kRed;
    AsList(h->left_)->colour_ = kBlack;
    AsList(h->right_)->colour_ = kBlack;
  }
  if (AsList(h->left_)) {
    h->left_ = InsertAtLeftEnd(std::move(h->left_), std::move(node), false);
  } else {
    node->colour_ = kRed;
    node->right_ = std::move(h->left_);
    h->left_ = std::move(node);
  }
  if (h->colour_ == kRed && IsRed(h->left_) && from_right) {
    tree = RotateRight(std::move(tree));
    h = AsList(tree);
  }
  if (IsRed(h->left_) && IsRed(AsList(h->left_)->left_)) {
    tree = RotateRight(std::move(tree));
    h = AsList(tree);
    h->colour_ = kBlack;
    AsList(h->right_)->colour_ = kRed;
  }
  return tree;
}

NodePtr ListNode::Join(std::unique_ptr<ListNode> list, NodePtr left, NodePtr right) {
  const bool left_is_list = AsList(left) != nullptr;
  const bool right_is_list = AsList(right) != nullptr;
  if (left_is_list == right_is_list) {
    list->colour_ = kBlack;
    list->left_ = std::move(left);
    list->right_ = std::move(right);
    return list;
  }
  NodePtr root;
  if (left_is_list) {
    list->right_ = std::move(right);
    root = InsertAtRightEnd(std::move(left), std::move(list), false);
  } else {
    list->left_ = std::move(left);
    root = InsertAtLeftEnd(std::move(right), std::move(list), false);
  }
  AsList(root)->colour_ = kBlack;
  return root;
}

NodePtr CommaNode::Make(NodePtr left, NodePtr right) {
  return Join(std::make_unique<CommaNode>(), std::move(left), std::move(right));
}

void CommaNode::Dump(std::string& listing, const std::string& prefix) const {
  DumpLine(listing, prefix, ",");
  OperatorNode::Dump(listing, prefix + "\t");
}

ScriptValue CommaNode::Evaluate(EvaluationContext&) {
  return ScriptValue();
}

int32_t CommaNode::AppendValues(EvaluationContext& context, ScriptValueList& values) {
  int32_t count = 0;
  if (left_)
    count += left_->AppendValues(context, values);
  if (right_)
    count += right_->AppendValues(context, values);
  return count;
}

int32_t CommaNode::BindValues(EvaluationContext& context, ScriptValueList& values) {
  int32_t count = 0;
  if (right_)
    count += right_->BindValues(context, values);
  if (left_)
    count += left_->BindValues(context, values);
  return count;
}

NodePtr SemicolonNode::Make(NodePtr left, NodePtr right) {
  return Join(std::make_unique<SemicolonNode>(), std::move(left), std::move(right));
}

void SemicolonNode::Dump(std::string& listing, const std::string& prefix) const {
  DumpLine(listing, prefix, ";");
  OperatorNode::Dump(listing, prefix + "\t");
}

ScriptValue SemicolonNode::Evaluate(EvaluationContext& context) {
  if (context.IsCancelled())
    return ScriptValue(CompletionState::kCancelled);
  ScriptValue first = EvaluateOperand(left_, context);
  if (!first.IsNormal())
    return first;
  if (context.IsCancelled())
    return ScriptValue(CompletionState::kCancelled);
  return EvaluateOperand(right_, context);
}

}  // namespace script
