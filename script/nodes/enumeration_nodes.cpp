#include "script/nodes/enumeration_nodes.h"

#include "script/evaluation_context.h"
#include "script/executor.h"
#include "script/script_archive.h"
#include "script/symbol.h"
#include "script/symbol_table.h"

namespace script {

void BeginEnumNode::Serialize(ScriptArchive& archive) {
  SerializeName(archive, variable_);
  SerializeOperand(archive, path_);
  SerializeOperand(archive, flags_);
  SerializePosition(archive);
}

void BeginEnumNode::Dump(std::string& listing, const std::string& prefix) const {
  DumpLine(listing, prefix, "BeginEnum");
  DumpLine(listing, prefix + "\t", variable_);
  DumpOperand(path_, listing, prefix + "\t");
  DumpOperand(flags_, listing, prefix + "\t\t");
}

void BeginEnumNode::CollectOptions(EvaluationContext& context) {
  CollectOperand(path_, context);
  CollectOperand(flags_, context);
}

ScriptValue BeginEnumNode::Evaluate(EvaluationContext& context) {
  ReportDebug(context, kDebugStatement);
  SymbolTablePtr current = context.GetCurrentTable();
  if (!current)
    return ScriptValue();
  Symbol* symbol = current->Find(variable_, false);
  if (!symbol)
    symbol = current->FindOrAdd(variable_, true);
  if (symbol->IsFunction()) {
    context.ReportRunTimeError(kErrorDuplicateSymbol, variable_);
    return ScriptValue(CompletionState::kError);
  }
  ScriptValue path = EvaluateOperand(path_, context);
  ScriptValue flags = EvaluateOperand(flags_, context);
  return ScriptValue::Boolean(
      context.GetExecutor().BeginEnum(symbol, path.GetString(), flags.GetInteger()) == 0);
}

void EnumNode::Serialize(ScriptArchive& archive) {
  SerializeName(archive, variable_);
  SerializePosition(archive);
}

void EnumNode::Dump(std::string& listing, const std::string& prefix) const {
  DumpLine(listing, prefix, GetLabel());
  DumpLine(listing, prefix + "\t", variable_);
}

ScriptValue EnumNode::Evaluate(EvaluationContext& context) {
  SymbolTablePtr current = context.GetCurrentTable();
  Symbol* symbol = current ? current->Find(variable_, false) : nullptr;
  if (!symbol) {
    context.ReportRunTimeError(kErrorUndefinedVariable, variable_);
    return ScriptValue(CompletionState::kError);
  }
  return ScriptValue::Boolean(RaiseEnumEvent(context, symbol) == 0);
}

int32_t EnumNode::RaiseEnumEvent(EvaluationContext& context, Symbol* symbol) {
  ReportDebug(context, kDebugStatement);
  return Request(context.GetExecutor(), symbol);
}

int32_t EnumKeyNode::Request(IExecutor& executor, Symbol* symbol) {
  return executor.EnumKey(symbol);
}

int32_t EnumValueNode::Request(IExecutor& executor, Symbol* symbol) {
  return executor.EnumValue(symbol);
}

int32_t EnumFilesNode::Request(IExecutor& executor, Symbol* symbol) {
  return executor.EnumFiles(symbol);
}

int32_t EnumDirectoriesNode::Request(IExecutor& executor, Symbol* symbol) {
  return executor.EnumDirectories(symbol);
}

}  // namespace script
