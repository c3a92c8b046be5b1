// The migration statements (store, apply, delete, set, register, detect, option, document
// extension, messages), the existence tests and the MapPath, GetMappedPath, GetPlatform and
// RetrieveValue nodes: each evaluates its operands, converts them and makes one executor
// request. They differ only in their operands, request, archive order and listing, which one
// table describes per class.
#ifndef SCRIPT_NODES_STATEMENT_NODES_H_
#define SCRIPT_NODES_STATEMENT_NODES_H_

#include <span>
#include <string_view>
#include <vector>

#include "script/nodes/node.h"

namespace script {

class IExecutor;

struct StatementShape {
  const char* class_name;
  const char* label;
  int operand_count;
  // Operand indexes in archive order; 'P' marks the position word.
  const char* archive_order;
  // Pairs of operand index and extra TABs of indentation, in listing order.
  const char* dump_order;
  // Operands the option pass does not visit.
  const char* not_collected;
  // The request; `values` holds every operand's value in script order.
  ScriptValue (*call)(IExecutor& executor, std::vector<ScriptValue>& values);
  // Operand whose absence means Integer(4) instead of the empty value; -1 for none.
  int flags_default_four = -1;
};

class StatementNode : public Node {
 public:
  // Operands in script order; absent optional ones are null. Missing trailing ones count as
  // absent.
  StatementNode(const StatementShape& shape, std::vector<NodePtr> operands);

  // The shape of a statement class, or null when `class_name` names none.
  static const StatementShape* FindShape(std::string_view class_name);
  static std::span<const StatementShape> GetShapes();
  static NodePtr Make(std::string_view class_name, std::vector<NodePtr> operands);

  const char* GetClassName() const override { return shape_.class_name; }
  void Serialize(ScriptArchive& archive) override;
  void Dump(std::string& listing, const std::string& prefix) const override;
  void CollectOptions(EvaluationContext& context) override;
  ScriptValue Evaluate(EvaluationContext& context) override;

 private:
  std::vector<ScriptValue> EvaluateOperands(EvaluationContext& context) const;
  // The option pass's report of an Option or DocExt statement.
  void ReportOption(EvaluationContext& context) const;

  const StatementShape& shape_;
  std::vector<NodePtr> operands_;
};

void RegisterStatementNodes();

}  // namespace script

#endif  // SCRIPT_NODES_STATEMENT_NODES_H_
