#include "script/nodes/symbol_nodes.h"

#include "script/evaluation_context.h"
#include "script/script_archive.h"
#include "script/symbol.h"
#include "script/symbol_table.h"

namespace script {
namespace {

// Takes the last value of the list; an empty list gives the empty value.
ScriptValue TakeLast(ScriptValueList& values) {
  if (values.empty())
    return ScriptValue();
  ScriptValue last = std::move(values.back());
  values.pop_back();
  return last;
}

// The name in the current scope or an enclosing one; a new global when none has it.
Symbol* FindOrAddOutward(SymbolTable& current, const std::string& name) {
  Symbol* symbol = current.Find(name, false);
  return symbol ? symbol : current.FindOrAdd(name, true);
}

// Declarations create their locals: values appended, then bound with one list.
void Declare(const NodePtr& declarations, EvaluationContext& context) {
  if (!declarations)
    return;
  ScriptValueList values;
  declarations->AppendValues(context, values);
  declarations->BindValues(context, values);
}

}  // namespace

void FunctionNode::Serialize(ScriptArchive& archive) {
  SerializeOperand(archive, parameters_);
  SerializeOperand(archive, locals_);
  SerializeOperand(archive, body_);
  std::string name = function_ ? function_->GetName() : std::string();
  SerializeName(archive, name);
  if (archive.IsLoading())
    function_ = archive.GetTable() ? archive.GetTable()->FindOrAddFunction(name) : nullptr;
  SerializePosition(archive);
}

void FunctionNode::Dump(std::string& listing, const std::string& prefix) const {
  const std::string inner = prefix + "\t";
  DumpLine(listing, prefix, "Function: " + (function_ ? function_->GetName() : std::string()));
  DumpOperand(parameters_, listing, inner);
  DumpLine(listing, prefix, "{");
  DumpOperand(locals_, listing, inner);
  DumpOperand(body_, listing, inner);
  DumpLine(listing, prefix, "}");
}

void FunctionNode::CollectOptions(EvaluationContext& context) {
  CollectOperand(parameters_, context);
  CollectOperand(locals_, context);
  CollectOperand(body_, context);
}

ScriptValue FunctionNode::Invoke(EvaluationContext& context, ScriptValueList& arguments) {
  SymbolTablePtr global = context.GetGlobalTable();
  SymbolTablePtr local(new SymbolTable(function_ ? function_->GetName() : std::string(),
                                       global.get(), SymbolTable::kLocalBuckets));
  CurrentTableScope scope(context, local);

  const size_t argument_count = arguments.size();
  const int32_t parameter_count = parameters_ ? parameters_->AppendValues(context, arguments) : 0;
  if (argument_count != static_cast<size_t>(parameter_count)) {
    context.ReportRunTimeError(kErrorArgumentMismatch, local->GetName());
    return ScriptValue(CompletionState::kError);
  }
  if (parameters_) {
    arguments.resize(argument_count);
    parameters_->BindValues(context, arguments);
  }
  Declare(locals_, context);
  ScriptValue result = EvaluateOperand(body_, context);
  ReportDebug(context, kDebugReturn);
  return result;
}

ScriptValue FunctionNode::Evaluate(EvaluationContext& context) {
  ScriptValueList no_arguments;
  return Invoke(context, no_arguments);
}

void ScopeNode::Serialize(ScriptArchive& archive) {
  SerializeOperand(archive, declarations_);
  SerializeOperand(archive, body_);
  SerializePosition(archive);
}

void ScopeNode::Dump(std::string& listing, const std::string& prefix) const {
  const std::string inner = prefix + "\t";
  DumpLine(listing, prefix, "{");
  DumpOperand(declarations_, listing, inner);
  DumpOperand(body_, listing, inner);
  DumpLine(listing, prefix, "}");
}

void ScopeNode::CollectOptions(EvaluationContext& context) {
  CollectOperand(declarations_, context);
  CollectOperand(body_, context);
}

ScriptValue ScopeNode::Evaluate(EvaluationContext& context) {
  if (!body_)
    return ScriptValue();
  SymbolTablePtr current = context.GetCurrentTable();
  SymbolTablePtr block(new SymbolTable(std::string(), current.get(), SymbolTable::kLocalBuckets));
  CurrentTableScope scope(context, block);
  Declare(declarations_, context);
  return body_->Evaluate(context);
}

void LocalVariableNode::Serialize(ScriptArchive& archive) {
  SerializeName(archive, name_);
  SerializePosition(archive);
}

void LocalVariableNode::Dump(std::string& listing, const std::string& prefix) const {
  DumpLine(listing, prefix, "Local: " + name_);
}

ScriptValue LocalVariableNode::Evaluate(EvaluationContext& context) {
  ReportDebug(context, kDebugStatement);
  SymbolTablePtr current = context.GetCurrentTable();
  if (!current)
    return ScriptValue();
  Symbol* symbol = current->FindOrAdd(name_, false);
  if (symbol->IsUndefined())
    symbol->Assign(ScriptValue());
  return symbol->GetValue().value_or(ScriptValue());
}

int32_t LocalVariableNode::BindValues(EvaluationContext& context, ScriptValueList& values) {
  SymbolTablePtr current = context.GetCurrentTable();
  ScriptValue value = TakeLast(values);
  if (current)
    current->FindOrAdd(name_, false)->Assign(value);
  return 1;
}

void VariableNode::Serialize(ScriptArchive& archive) {
  SerializeName(archive, name_);
  SerializePosition(archive);
}

void VariableNode::Dump(std::string& listing, const std::string& prefix) const {
  DumpLine(listing, prefix, "Variable: " + name_);
}

ScriptValue VariableNode::Evaluate(EvaluationContext& context) {
  ReportDebug(context, kDebugStatement);
  SymbolTablePtr current = context.GetCurrentTable();
  if (!current)
    return ScriptValue();
  Symbol* symbol = FindOrAddOutward(*current, name_);
  switch (symbol->GetState()) {
    case SymbolState::kFunction:
      context.ReportRunTimeError(kErrorDuplicateSymbol, name_);
      return ScriptValue(CompletionState::kError);
    case SymbolState::kVariable:
      return symbol->GetValue().value_or(ScriptValue());
    default:
      context.ReportRunTimeError(kErrorUndefinedVariable, name_);
      return ScriptValue();
  }
}

int32_t VariableNode::BindValues(EvaluationContext& context, ScriptValueList& values) {
  SymbolTablePtr current = context.GetCurrentTable();
  ScriptValue value = TakeLast(values);
  if (current)
    FindOrAddOutward(*current, name_)->Assign(value);
  return 1;
}

void AssignmentNode::Dump(std::string& listing, const std::string& prefix) const {
  DumpLine(listing, prefix, "=");
  OperatorNode::Dump(listing, prefix + "\t");
}

ScriptValue AssignmentNode::Evaluate(EvaluationContext& context) {
  ReportDebug(context, kDebugStatement);
  ScriptValueList values;
  AppendValues(context, values);
  BindValues(context, values);
  return EvaluateOperand(left_, context);
}

// In a chain (a = b = c) the inner assignment assigns first and gives its target's new value.
int32_t AssignmentNode::AppendValues(EvaluationContext& context, ScriptValueList& values) {
  if (dynamic_cast<AssignmentNode*>(right_.get())) {
    values.push_back(right_->Evaluate(context));
    return 1;
  }
  return right_ ? right_->AppendValues(context, values) : 0;
}

int32_t AssignmentNode::BindValues(EvaluationContext& context, ScriptValueList& values) {
  return left_ ? left_->BindValues(context, values) : 0;
}

}  // namespace script
