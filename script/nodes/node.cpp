#include "script/nodes/node.h"

#include "script/evaluation_context.h"
#include "script/nodes/node_factory.h"
#include "script/script_archive.h"

namespace script {

Node::~Node() = default;

void Node::Serialize(ScriptArchive& archive) {
  SerializePosition(archive);
}

void Node::Dump(std::string&, const std::string&) const {}

void Node::CollectOptions(EvaluationContext&) {}

ScriptValue Node::Invoke(EvaluationContext& context, ScriptValueList&) {
  return Evaluate(context);
}

int32_t Node::AppendValues(EvaluationContext& context, ScriptValueList& values) {
  values.push_back(Evaluate(context));
  return 1;
}

int32_t Node::BindValues(EvaluationContext&, ScriptValueList&) {
  return 0;
}

void Node::SerializePosition(ScriptArchive& archive) {
  if (!archive.IsFullCompile())
    return;
  if (archive.IsLoading())
    position_ = archive.ReadUInt32();
  else
    archive.WriteUInt32(position_);
}

void Node::ReportDebug(EvaluationContext& context, int32_t flags) const {
  context.ReportDebug(position_, flags);
}

ScriptValue EvaluateOperand(const NodePtr& operand, EvaluationContext& context) {
  return operand ? operand->Evaluate(context) : ScriptValue();
}

void DumpOperand(const NodePtr& operand, std::string& listing, const std::string& prefix) {
  if (operand)
    operand->Dump(listing, prefix);
}

void CollectOperand(const NodePtr& operand, EvaluationContext& context) {
  if (operand)
    operand->CollectOptions(context);
}

void SerializeOperand(ScriptArchive& archive, NodePtr& operand) {
  if (archive.IsLoading())
    operand = NodeFactory::ReadObject(archive);
  else
    NodeFactory::WriteObject(archive, operand.get());
}

void SerializeName(ScriptArchive& archive, std::string& name) {
  if (archive.IsLoading())
    name = archive.ReadString();
  else
    archive.WriteString(name);
}

void DumpLine(std::string& listing, const std::string& prefix, const std::string& text) {
  listing += prefix;
  listing += text;
  listing += '\n';
}

void LeafNode::Dump(std::string& listing, const std::string& prefix) const {
  DumpLine(listing, prefix, GetLabel());
}

void UnaryNode::Serialize(ScriptArchive& archive) {
  SerializeOperand(archive, operand_);
  SerializePosition(archive);
}

void UnaryNode::Dump(std::string& listing, const std::string& prefix) const {
  DumpOperand(operand_, listing, prefix);
}

void UnaryNode::CollectOptions(EvaluationContext& context) {
  CollectOperand(operand_, context);
}

void BinaryNode::Serialize(ScriptArchive& archive) {
  SerializeOperand(archive, second_);
  SerializeOperand(archive, operand_);
  SerializePosition(archive);
}

void BinaryNode::Dump(std::string& listing, const std::string& prefix) const {
  DumpOperand(operand_, listing, prefix);
  DumpOperand(second_, listing, prefix);
}

void BinaryNode::CollectOptions(EvaluationContext& context) {
  CollectOperand(operand_, context);
  CollectOperand(second_, context);
}

void OperatorNode::Serialize(ScriptArchive& archive) {
  SerializeOperand(archive, left_);
  SerializeOperand(archive, right_);
  SerializePosition(archive);
}

void OperatorNode::Dump(std::string& listing, const std::string& prefix) const {
  DumpOperand(left_, listing, prefix);
  DumpOperand(right_, listing, prefix);
}

void OperatorNode::CollectOptions(EvaluationContext& context) {
  CollectOperand(left_, context);
  CollectOperand(right_, context);
}

void ValueNode::Serialize(ScriptArchive& archive) {
  value_.Serialize(archive);
  SerializePosition(archive);
}

void ValueNode::Dump(std::string& listing, const std::string& prefix) const {
  // A copy: reading the text form must not change how the literal is stored or compared.
  ScriptValue value = value_;
  DumpLine(listing, prefix, std::string(GetLabel()) + value.GetString());
}

ScriptValue ValueNode::Evaluate(EvaluationContext&) {
  ScriptValue copy = value_;
  copy.SetCompletion(CompletionState::kNormal);
  return copy;
}

void TextStatementNode::Serialize(ScriptArchive& archive) {
  SerializeOperand(archive, first_);
  SerializeOperand(archive, second_);
  SerializePosition(archive);
}

void TextStatementNode::Dump(std::string& listing, const std::string& prefix) const {
  DumpOperand(first_, listing, prefix);
  DumpOperand(second_, listing, prefix);
}

void TextStatementNode::CollectOptions(EvaluationContext& context) {
  CollectOperand(first_, context);
  CollectOperand(second_, context);
}

}  // namespace script
