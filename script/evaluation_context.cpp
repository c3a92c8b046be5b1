#include "script/evaluation_context.h"

#include "script/executor.h"

namespace script {

SymbolTablePtr EvaluationContext::GetGlobalTable() {
  SymbolTablePtr table = GetCurrentTable();
  return table ? SymbolTablePtr(table->GetOutermost()) : table;
}

void EvaluationContext::ReportDebug(uint32_t position, int32_t flags) {
  if (!IsDebugging())
    return;
  GetExecutor().SendDebugInfo(GetSourcePath(static_cast<int32_t>(position >> 24)),
                              static_cast<int32_t>(position & 0xFFFFFF), flags);
}

void EvaluationContext::ReportRunTimeError(int32_t code, const std::string& information) {
  GetExecutor().HandleRunTimeError(code, information);
}

CurrentTableScope::CurrentTableScope(EvaluationContext& context, SymbolTablePtr table)
    : context_(context), previous_(context.GetCurrentTable()) {
  context_.SetCurrentTable(std::move(table));
}

CurrentTableScope::~CurrentTableScope() {
  context_.SetCurrentTable(previous_);
}

CallDepthScope::CallDepthScope(EvaluationContext& context) : context_(context) {
  if (++context_.call_depth_ > kMaxCallDepth && !context_.call_depth_exceeded_) {
    context_.call_depth_exceeded_ = true;
    first_to_exceed_ = true;
  }
}

CallDepthScope::~CallDepthScope() {
  if (--context_.call_depth_ == 0)
    context_.call_depth_exceeded_ = false;
}

}  // namespace script
