#include "script/nodes/statement_nodes.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "script/evaluation_context.h"
#include "script/executor.h"
#include "script/nodes/node_factory.h"
#include "script/script_archive.h"

namespace script {
namespace {

using Values = std::vector<ScriptValue>;

// Operand conversions before a request.
const std::string& T(ScriptValue& value) {
  return value.GetString();
}
int32_t F(ScriptValue& value) {
  return value.IsTrue() ? 1 : 0;
}
int32_t N(ScriptValue& value) {
  return value.GetInteger();
}
ScriptValue Status(int32_t status) {
  return ScriptValue::Boolean(status == 0);
}

// A name made only of spaces, TABs and backslashes (or nothing) is not reported.
bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\\'; });
}

constexpr StatementShape kShapes[] = {
    {"StoreKeyNode", "StoreKey", 1, "0P", "01", "",
     [](IExecutor& e, Values& v) { return Status(e.StoreKey(T(v[0]))); }},
    {"StoreMappedKeyNode", "StoreMappedKey", 2, "0P1", "0111", "1",
     [](IExecutor& e, Values& v) { return Status(e.StoreMappedKey(T(v[0]), T(v[1]))); }},
    {"StoreSubKeysNode", "StoreSubKeys", 1, "0P", "01", "",
     [](IExecutor& e, Values& v) { return Status(e.StoreSubKeys(T(v[0]))); }},
    {"StoreMappedSubKeysNode", "StoreMappedSubKeys", 2, "0P1", "0111", "1",
     [](IExecutor& e, Values& v) { return Status(e.StoreMappedSubKeys(T(v[0]), T(v[1]))); }},
    {"StoreValueNode", "StoreValue", 2, "10P", "0111", "",
     [](IExecutor& e, Values& v) { return Status(e.StoreValue(T(v[0]), T(v[1]))); }},
    {"StoreMappedValueNode", "StoreMappedValue", 3, "10P2", "011121", "2",
     [](IExecutor& e, Values& v) { return Status(e.StoreMappedValue(T(v[0]), T(v[1]), T(v[2]))); }},
    {"StoreFileNode", "StoreFile", 1, "0P", "01", "",
     [](IExecutor& e, Values& v) { return Status(e.StoreFile(T(v[0]))); }},
    {"StoreDirectoryNode", "StoreDirectory", 1, "0P", "01", "",
     [](IExecutor& e, Values& v) { return Status(e.StoreDirectory(T(v[0]))); }},
    {"ApplyKeyNode", "ApplyKey", 2, "0P1", "0111", "",
     [](IExecutor& e, Values& v) { return Status(e.ApplyKey(T(v[0]), T(v[1]))); }},
    {"ApplyMappedKeyNode", "ApplyMappedKey", 4, "0P132", "01113121", "",
     [](IExecutor& e, Values& v) {
       return Status(e.ApplyMappedKey(T(v[0]), T(v[1]), F(v[2]), T(v[3])));
     }},
    {"ApplySubKeysNode", "ApplySubKeys", 2, "0P1", "0111", "",
     [](IExecutor& e, Values& v) { return Status(e.ApplySubKeys(T(v[0]), T(v[1]))); }},
    {"ApplyMappedSubKeysNode", "ApplyMappedSubKeysNode", 4, "0P132", "01113121", "",
     [](IExecutor& e, Values& v) {
       return Status(e.ApplyMappedSubKeys(T(v[0]), T(v[1]), F(v[2]), T(v[3])));
     }},
    {"ApplyValueNode", "ApplyValue", 4, "10P23", "01112131", "",
     [](IExecutor& e, Values& v) {
       return Status(e.ApplyValue(T(v[0]), T(v[1]), T(v[2]), T(v[3])));
     }},
    // Script order: key path, value name, new key path, delimiters, short-path flag, new value
    // name; the request takes them in that order.
    {"ApplyMappedValueNode", "ApplyMappedValue", 6, "10P2534", "011121514131", "",
     [](IExecutor& e, Values& v) {
       return Status(e.ApplyMappedValue(T(v[0]), T(v[1]), T(v[2]), T(v[3]), F(v[4]), T(v[5])));
     }},
    {"ApplyFileNode", "ApplyFile", 3, "0P12", "011121", "",
     [](IExecutor& e, Values& v) { return Status(e.ApplyFile(T(v[0]), T(v[1]), N(v[2]))); }, 2},
    {"ApplyDirectoryNode", "ApplyDirectory", 3, "0P12", "011121", "",
     [](IExecutor& e, Values& v) { return Status(e.ApplyDirectory(T(v[0]), T(v[1]), N(v[2]))); },
     2},
    {"DeleteKeyNode", "DeleteKey", 1, "0P", "01", "",
     [](IExecutor& e, Values& v) { return Status(e.DeleteKey(T(v[0]))); }},
    {"DeleteValueNode", "DeleteValue", 2, "10P", "0111", "",
     [](IExecutor& e, Values& v) { return Status(e.DeleteValue(T(v[0]), T(v[1]))); }},
    {"SetKeyNode", "SetKey", 1, "0P", "01", "",
     [](IExecutor& e, Values& v) { return Status(e.SetKey(T(v[0]))); }},
    {"SetValueNode", "SetValue", 4, "2310P", "01112131", "",
     [](IExecutor& e, Values& v) {
       return Status(e.SetValue(T(v[0]), T(v[1]), T(v[2]), N(v[3])));
     }},
    // Archived without a position word.
    {"RegisterNode", "Register", 1, "0", "01", "",
     [](IExecutor& e, Values& v) { return Status(e.Register(T(v[0]))); }},
    {"DetectNode", "Detect", 2, "01P", "0111", "",
     [](IExecutor& e, Values& v) { return Status(e.Detect(T(v[0]), T(v[1]))); }},
    {"OptionNode", "Option", 4, "0123P", "01112131", "",
     [](IExecutor& e, Values& v) { return Status(e.Option(T(v[0]), T(v[1]), T(v[2]), T(v[3]))); }},
    {"DocumentExtensionNode", "DocExt", 2, "01P", "0111", "",
     [](IExecutor& e, Values& v) { return Status(e.DocExt(T(v[0]), T(v[1]))); }},
    // The message statements keep a second operand slot, absent for Message.
    {"MessageNode", "Message", 2, "01P", "0111", "",
     [](IExecutor& e, Values& v) { return Status(e.Message(T(v[0]))); }},
    {"PrintNode", "Print", 2, "01P", "0111", "",
     [](IExecutor& e, Values& v) { return Status(e.Print(T(v[0]), N(v[1]))); }},
    {"PrintExceptionNode", "PrintException", 2, "01P", "0111", "",
     [](IExecutor& e, Values& v) { return Status(e.PrintException(T(v[0]), N(v[1]))); }},
    {"KeyExistsNode", "KeyExists", 2, "0P1", "0213", "",
     [](IExecutor& e, Values& v) { return Status(e.KeyExists(T(v[0]), F(v[1]))); }},
    {"FileExistsNode", "FileExists", 2, "0P1", "0213", "",
     [](IExecutor& e, Values& v) { return Status(e.FileExists(T(v[0]), F(v[1]))); }},
    {"DirectoryExistsNode", "DirectoryExists", 2, "0P1", "0213", "",
     [](IExecutor& e, Values& v) { return Status(e.DirectoryExists(T(v[0]), F(v[1]))); }},
    {"ValueExistsNode", "ValueExists", 3, "10P2", "021223", "",
     [](IExecutor& e, Values& v) { return Status(e.ValueExists(T(v[0]), T(v[1]), F(v[2]))); }},
    {"MapPathNode", "MapPath", 2, "01P", "0111", "",
     [](IExecutor& e, Values& v) { return Status(e.MapPath(T(v[0]), T(v[1]))); }},
    {"GetMappedPathNode", "GetMappedPath", 2, "01P", "0111", "",
     [](IExecutor& e, Values& v) {
       TextAnswer path;
       if (e.GetMappedPath(T(v[0]), T(v[1]), path) != 0 || !path)
         return ScriptValue();
       return ScriptValue::String(*path);
     }},
    {"GetPlatformNode", "GetPlatform", 1, "0P", "02", "",
     [](IExecutor& e, Values& v) {
       int32_t platform = 256;
       e.GetPlatform(F(v[0]), platform);
       return ScriptValue::Integer(platform);
     }},
    {"RetrieveValueNode", "RetrieveValue", 3, "10P2", "011122", "",
     [](IExecutor& e, Values& v) {
       TextAnswer value;
       if (e.RetrieveValue(T(v[0]), T(v[1]), F(v[2]), value) < 0 || !value)
         return ScriptValue();
       return ScriptValue::String(*value);
     }},
};

template <size_t I>
std::unique_ptr<Node> CreateStatement() {
  return std::make_unique<StatementNode>(kShapes[I], std::vector<NodePtr>());
}

template <size_t... I>
void RegisterAll(std::index_sequence<I...>) {
  (NodeFactory::Register(kShapes[I].class_name, 0, &CreateStatement<I>), ...);
}

}  // namespace

void RegisterStatementNodes() {
  RegisterAll(std::make_index_sequence<std::size(kShapes)>());
}

StatementNode::StatementNode(const StatementShape& shape, std::vector<NodePtr> operands)
    : shape_(shape), operands_(std::move(operands)) {
  operands_.resize(static_cast<size_t>(shape_.operand_count));
}

const StatementShape* StatementNode::FindShape(std::string_view class_name) {
  for (const auto& shape : kShapes) {
    if (class_name == shape.class_name)
      return &shape;
  }
  return nullptr;
}

std::span<const StatementShape> StatementNode::GetShapes() {
  return kShapes;
}

NodePtr StatementNode::Make(std::string_view class_name, std::vector<NodePtr> operands) {
  const StatementShape* shape = FindShape(class_name);
  return shape ? std::make_unique<StatementNode>(*shape, std::move(operands)) : nullptr;
}

void StatementNode::Serialize(ScriptArchive& archive) {
  for (const char* field = shape_.archive_order; *field; ++field) {
    if (*field == 'P')
      SerializePosition(archive);
    else
      SerializeOperand(archive, operands_[static_cast<size_t>(*field - '0')]);
  }
}

void StatementNode::Dump(std::string& listing, const std::string& prefix) const {
  DumpLine(listing, prefix, shape_.label);
  for (const char* entry = shape_.dump_order; entry[0] && entry[1]; entry += 2) {
    const NodePtr& operand = operands_[static_cast<size_t>(entry[0] - '0')];
    DumpOperand(operand, listing, prefix + std::string(static_cast<size_t>(entry[1] - '0'), '\t'));
  }
}

std::vector<ScriptValue> StatementNode::EvaluateOperands(EvaluationContext& context) const {
  std::vector<ScriptValue> values;
  values.reserve(operands_.size());
  for (size_t i = 0; i < operands_.size(); ++i) {
    if (!operands_[i] && static_cast<int>(i) == shape_.flags_default_four)
      values.push_back(ScriptValue::Integer(4));
    else
      values.push_back(EvaluateOperand(operands_[i], context));
  }
  return values;
}

ScriptValue StatementNode::Evaluate(EvaluationContext& context) {
  ReportDebug(context, kDebugStatement);
  std::vector<ScriptValue> values = EvaluateOperands(context);
  ScriptValue result = shape_.call(context.GetExecutor(), values);
  result.SetCompletion(CompletionState::kNormal);
  return result;
}

void StatementNode::ReportOption(EvaluationContext& context) const {
  std::vector<ScriptValue> values = EvaluateOperands(context);
  // Option needs a name; DocExt needs both the application and the extension.
  const size_t required = std::string_view(shape_.class_name) == "OptionNode" ? 1 : 2;
  for (size_t i = 0; i < required; ++i) {
    if (IsBlank(values[i].GetString()))
      return;
  }
  shape_.call(context.GetExecutor(), values);
}

void StatementNode::CollectOptions(EvaluationContext& context) {
  const std::string_view name = shape_.class_name;
  if (name == "OptionNode" || name == "DocumentExtensionNode") {
    ReportOption(context);
    return;
  }
  for (size_t i = 0; i < operands_.size(); ++i) {
    if (std::string_view(shape_.not_collected).find(static_cast<char>('0' + i)) ==
        std::string_view::npos)
      CollectOperand(operands_[i], context);
  }
}

}  // namespace script
