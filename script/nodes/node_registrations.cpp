#include "script/nodes/expression_nodes.h"
#include "script/nodes/flow_control_nodes.h"
#include "script/nodes/list_node.h"
#include "script/nodes/node_factory.h"
#include "script/nodes/symbol_nodes.h"

namespace script {

void RegisterNodeClasses() {
  RegisterNodeClass<AndNode>();
  RegisterNodeClass<AssignmentNode>();
  RegisterNodeClass<BooleanNode>();
  RegisterNodeClass<BreakNode>();
  RegisterNodeClass<CallNode>();
  RegisterNodeClass<CommaNode>();
  RegisterNodeClass<ConcatenationNode>();
  RegisterNodeClass<DetailedLogNode>();
  RegisterNodeClass<EqualNode>();
  RegisterNodeClass<ExecuteNode>();
  RegisterNodeClass<ExitNode>();
  RegisterNodeClass<FunctionNode>();
  RegisterNodeClass<GeneralLogNode>();
  RegisterNodeClass<IfNode>();
  RegisterNodeClass<IntegerNode>();
  RegisterNodeClass<LanguageNode>();
  RegisterNodeClass<LanguagesNode>();
  RegisterNodeClass<LocalVariableNode>();
  RegisterNodeClass<ModerateLogNode>();
  RegisterNodeClass<NotEqualNode>();
  RegisterNodeClass<OrNode>();
  RegisterNodeClass<ReturnNode>();
  RegisterNodeClass<ScopeNode>();
  RegisterNodeClass<SemicolonNode>();
  RegisterNodeClass<StringNode>();
  RegisterNodeClass<VariableNode>();
  RegisterNodeClass<VeryDetailedLogNode>();
  RegisterNodeClass<WhileNode>();
}

}  // namespace script
