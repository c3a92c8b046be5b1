#include "script/nodes/expression_nodes.h"

#include "script/evaluation_context.h"

namespace script {

void LabelledOperatorNode::Dump(std::string& listing, const std::string& prefix) const {
  DumpLine(listing, prefix, GetLabel());
  OperatorNode::Dump(listing, prefix + "\t");
}

ScriptValue EqualNode::Evaluate(EvaluationContext& context) {
  ScriptValue right = EvaluateOperand(right_, context);
  ScriptValue left = EvaluateOperand(left_, context);
  return ScriptValue::Boolean(left.Equals(right));
}

ScriptValue NotEqualNode::Evaluate(EvaluationContext& context) {
  ScriptValue right = EvaluateOperand(right_, context);
  ScriptValue left = EvaluateOperand(left_, context);
  return ScriptValue::Boolean(!left.Equals(right));
}

ScriptValue AndNode::Evaluate(EvaluationContext& context) {
  if (!EvaluateOperand(left_, context).IsTrue())
    return ScriptValue::Boolean(false);
  return ScriptValue::Boolean(EvaluateOperand(right_, context).IsTrue());
}

ScriptValue OrNode::Evaluate(EvaluationContext& context) {
  if (EvaluateOperand(left_, context).IsTrue())
    return ScriptValue::Boolean(true);
  return ScriptValue::Boolean(EvaluateOperand(right_, context).IsTrue());
}

ScriptValue ConcatenationNode::Evaluate(EvaluationContext& context) {
  ReportDebug(context, kDebugStatement);
  ScriptValue right = EvaluateOperand(right_, context);
  ScriptValue left = EvaluateOperand(left_, context);
  ScriptValue result = ScriptValue::Concatenate(left, right);
  result.SetCompletion(CompletionState::kNormal);
  return result;
}

}  // namespace script
