#include "script/nodes/path_nodes.h"

#include "script/evaluation_context.h"
#include "script/script_archive.h"
#include "script/symbol.h"
#include "script/symbol_table.h"

namespace script {

void PathNode::Serialize(ScriptArchive& archive) {
  std::string name = symbol_ ? symbol_->GetName() : std::string();
  SerializeName(archive, name);
  if (archive.IsLoading())
    symbol_ = archive.GetTable() ? archive.GetTable()->FindOrAddFunction(name) : nullptr;
  SerializePosition(archive);
}

void PathNode::Dump(std::string& listing, const std::string& prefix) const {
  DumpLine(listing, prefix, symbol_ ? symbol_->GetName() : std::string());
}

ScriptValue PathNode::FetchPath(EvaluationContext& context) {
  TextAnswer path;
  if (RaisePathEvent(context, path) < 0 || !path)
    return ScriptValue();
  ScriptValue value = ScriptValue::String(*path);
  if (KeepsAnswer() && symbol_)
    symbol_->Assign(value);
  return value;
}

ScriptValue PathNode::Evaluate(EvaluationContext& context) {
  if (!symbol_)
    return ScriptValue();
  switch (symbol_->GetState()) {
    case SymbolState::kUndefined:
      return FetchPath(context);
    case SymbolState::kVariable:
      return symbol_->GetValue().value_or(ScriptValue());
    default:
      return ScriptValue();
  }
}

#define VRNL_SCRIPT_PATH_REQUEST(name, method)                                 \
  int32_t name::RaisePathEvent(EvaluationContext& context, TextAnswer& path) { \
    return context.GetExecutor().method(path);                                 \
  }

VRNL_SCRIPT_PATH_REQUEST(ApplicationPathNode, ApplicationPath)
VRNL_SCRIPT_PATH_REQUEST(NewApplicationPathNode, NewApplicationPath)
VRNL_SCRIPT_PATH_REQUEST(SystemPathNode, SystemPath)
VRNL_SCRIPT_PATH_REQUEST(NewSystemPathNode, NewSystemPath)
VRNL_SCRIPT_PATH_REQUEST(WindowsPathNode, WindowsPath)
VRNL_SCRIPT_PATH_REQUEST(NewWindowsPathNode, NewWindowsPath)

#undef VRNL_SCRIPT_PATH_REQUEST

}  // namespace script
