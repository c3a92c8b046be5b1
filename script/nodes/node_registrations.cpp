#include "script/nodes/constant_nodes.h"
#include "script/nodes/enumeration_nodes.h"
#include "script/nodes/expression_nodes.h"
#include "script/nodes/flow_control_nodes.h"
#include "script/nodes/list_node.h"
#include "script/nodes/node_factory.h"
#include "script/nodes/path_nodes.h"
#include "script/nodes/statement_nodes.h"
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
  RegisterNodeClass<Win95Node>();
  RegisterNodeClass<Win98Node>();
  RegisterNodeClass<WinNtNode>();
  RegisterNodeClass<Win2000Node>();
  RegisterNodeClass<WinMeNode>();
  RegisterNodeClass<WinXPNode>();
  RegisterNodeClass<NeverOverwriteNode>();
  RegisterNodeClass<WhenNewerOverwriteNode>();
  RegisterNodeClass<AlwaysOverwriteNode>();
  RegisterNodeClass<StringTypeNode>();
  RegisterNodeClass<ExpandStringType>();
  RegisterNodeClass<BinaryTypeNode>();
  RegisterNodeClass<DwordTypeNode>();
  RegisterNodeClass<LittleEndianTypeNode>();
  RegisterNodeClass<BigEndianTypeNode>();
  RegisterNodeClass<SymbolicLinkTypeNode>();
  RegisterNodeClass<MultiStringType>();
  RegisterNodeClass<ResourceListTypeNode>();
  RegisterNodeClass<FullResourceDescTypeNode>();
  RegisterNodeClass<ResourceReqListTypeNode>();
  RegisterNodeClass<BeginEnumNode>();
  RegisterNodeClass<EnumKeyNode>();
  RegisterNodeClass<EnumValueNode>();
  RegisterNodeClass<EnumFilesNode>();
  RegisterNodeClass<EnumDirectoriesNode>();
  RegisterNodeClass<ApplicationPathNode>();
  RegisterNodeClass<NewApplicationPathNode>();
  RegisterNodeClass<SystemPathNode>();
  RegisterNodeClass<NewSystemPathNode>();
  RegisterNodeClass<WindowsPathNode>();
  RegisterNodeClass<NewWindowsPathNode>();
  RegisterStatementNodes();
}

}  // namespace script
