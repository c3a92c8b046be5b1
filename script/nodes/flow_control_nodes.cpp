#include "script/nodes/flow_control_nodes.h"

#include "script/evaluation_context.h"
#include "script/executor.h"
#include "script/script_archive.h"
#include "script/symbol.h"
#include "script/symbol_table.h"

namespace script {

void IfNode::Serialize(ScriptArchive& archive) {
  SerializeOperand(archive, condition_);
  SerializeOperand(archive, then_);
  SerializeOperand(archive, else_);
  SerializePosition(archive);
}

void IfNode::Dump(std::string& listing, const std::string& prefix) const {
  DumpLine(listing, prefix, "If");
  const std::string inner = prefix + "\t";
  DumpOperand(condition_, listing, inner);
  DumpOperand(then_, listing, inner);
  DumpOperand(else_, listing, inner);
}

void IfNode::CollectOptions(EvaluationContext& context) {
  CollectOperand(condition_, context);
  CollectOperand(then_, context);
  CollectOperand(else_, context);
}

ScriptValue IfNode::Evaluate(EvaluationContext& context) {
  if (EvaluateOperand(condition_, context).IsTrue())
    return EvaluateOperand(then_, context);
  return EvaluateOperand(else_, context);
}

void WhileNode::Serialize(ScriptArchive& archive) {
  SerializeOperand(archive, condition_);
  SerializeOperand(archive, body_);
  SerializePosition(archive);
}

void WhileNode::Dump(std::string& listing, const std::string& prefix) const {
  DumpLine(listing, prefix, "While");
  const std::string inner = prefix + "\t";
  DumpOperand(condition_, listing, inner);
  DumpOperand(body_, listing, inner);
}

void WhileNode::CollectOptions(EvaluationContext& context) {
  CollectOperand(condition_, context);
  CollectOperand(body_, context);
}

ScriptValue WhileNode::Evaluate(EvaluationContext& context) {
  ScriptValue condition = EvaluateOperand(condition_, context);
  while (condition.IsNormal()) {
    if (!condition.IsTrue())
      return ScriptValue();
    ScriptValue body = EvaluateOperand(body_, context);
    if (!body.IsNormal()) {
      if (body.GetCompletion() == CompletionState::kBreak)
        body.SetCompletion(CompletionState::kNormal);
      return body;
    }
    condition = EvaluateOperand(condition_, context);
  }
  return condition;
}

ScriptValue BreakNode::Evaluate(EvaluationContext& context) {
  ReportDebug(context, kDebugStatement);
  return ScriptValue(CompletionState::kBreak);
}

void ReturnNode::Dump(std::string& listing, const std::string& prefix) const {
  DumpLine(listing, prefix, "Return");
  UnaryNode::Dump(listing, prefix + "\t");
}

ScriptValue ReturnNode::Evaluate(EvaluationContext& context) {
  ReportDebug(context, kDebugStatement);
  ScriptValue value = EvaluateOperand(operand_, context);
  value.SetCompletion(CompletionState::kReturn);
  return value;
}

void ExitNode::Dump(std::string& listing, const std::string& prefix) const {
  DumpLine(listing, prefix, "Exit");
  DumpOperand(first_, listing, prefix + "\t");
}

ScriptValue ExitNode::Evaluate(EvaluationContext& context) {
  ReportDebug(context, kDebugStatement);
  ScriptValue message = EvaluateOperand(first_, context);
  context.ReportRunTimeError(kErrorExited, message.GetString());
  return ScriptValue(CompletionState::kError);
}

void CallNode::Serialize(ScriptArchive& archive) {
  SerializeOperand(archive, arguments_);
  std::string name = function_ ? function_->GetName() : std::string();
  SerializeName(archive, name);
  if (archive.IsLoading())
    function_ = archive.GetTable() ? archive.GetTable()->FindOrAddFunction(name) : nullptr;
  SerializePosition(archive);
}

void CallNode::Dump(std::string& listing, const std::string& prefix) const {
  DumpLine(listing, prefix, "Call = " + (function_ ? function_->GetName() : std::string()));
  DumpOperand(arguments_, listing, prefix + "\t");
}

void CallNode::CollectOptions(EvaluationContext& context) {
  CollectOperand(arguments_, context);
}

ScriptValue CallNode::Evaluate(EvaluationContext& context) {
  ReportDebug(context, kDebugCall);
  // Held for the whole call: an assignment inside the function may replace its binding.
  std::shared_ptr<Node> body = function_ ? function_->GetBody() : nullptr;
  if (!body) {
    context.ReportRunTimeError(kErrorUndefinedFunction,
                               function_ ? function_->GetName() : std::string());
    return ScriptValue(CompletionState::kError);
  }
  CallDepthScope depth(context);
  if (depth.IsExceeded()) {
    if (depth.IsFirstToExceed())
      context.ReportRunTimeError(kErrorRunTime, function_->GetName());
    return ScriptValue(CompletionState::kError);
  }
  ScriptValueList arguments;
  if (arguments_)
    arguments_->AppendValues(context, arguments);
  ScriptValue result = body->Invoke(context, arguments);
  if (depth.IsExceeded())
    result.SetCompletion(CompletionState::kError);
  else if (result.GetCompletion() == CompletionState::kReturn)
    result.SetCompletion(CompletionState::kNormal);
  return result;
}

void ExecuteNode::Serialize(ScriptArchive& archive) {
  SerializeOperand(archive, path_);
  SerializeOperand(archive, parameters_);
  SerializeOperand(archive, flags_);
  SerializePosition(archive);
}

void ExecuteNode::Dump(std::string& listing, const std::string& prefix) const {
  DumpLine(listing, prefix, "Execute");
  const std::string inner = prefix + "\t";
  DumpOperand(path_, listing, inner);
  DumpOperand(parameters_, listing, inner);
  DumpOperand(flags_, listing, inner);
}

void ExecuteNode::CollectOptions(EvaluationContext& context) {
  CollectOperand(path_, context);
  CollectOperand(parameters_, context);
  CollectOperand(flags_, context);
}

ScriptValue ExecuteNode::Evaluate(EvaluationContext& context) {
  ReportDebug(context, kDebugStatement);
  ScriptValue path = EvaluateOperand(path_, context);
  ScriptValue parameters = EvaluateOperand(parameters_, context);
  ScriptValue flags = EvaluateOperand(flags_, context);
  const int32_t status = context.GetExecutor().Execute(path.GetString(), parameters.GetString(),
                                                       flags.IsTrue() ? 1 : 0);
  return ScriptValue::Boolean(status == 0);
}

ScriptValue LanguageNode::Evaluate(EvaluationContext& context) {
  ReportDebug(context, kDebugStatement);
  TextAnswer language;
  const int32_t status = context.GetExecutor().Language(language);
  if (status < 0 || !language)
    return ScriptValue();
  return ScriptValue::String(*language);
}

void LanguagesNode::Dump(std::string& listing, const std::string& prefix) const {
  DumpLine(listing, prefix, "Languages");
  UnaryNode::Dump(listing, prefix + "\t");
}

ScriptValue LanguagesNode::Evaluate(EvaluationContext& context) {
  ReportDebug(context, kDebugStatement);
  ScriptValue languages = EvaluateOperand(operand_, context);
  return ScriptValue::Boolean(context.GetExecutor().Languages(languages.GetString()) == 0);
}

}  // namespace script
