// Short builders for hand-made trees in tests.
#ifndef SCRIPT_TESTS_NODE_BUILDERS_H_
#define SCRIPT_TESTS_NODE_BUILDERS_H_

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "script/nodes/expression_nodes.h"
#include "script/nodes/flow_control_nodes.h"
#include "script/nodes/list_node.h"
#include "script/nodes/symbol_nodes.h"
#include "script/symbol_table.h"

namespace script::build {

inline NodePtr Int(int32_t value) {
  return std::make_unique<IntegerNode>(value);
}
inline NodePtr Str(const std::string& text) {
  return std::make_unique<StringNode>(text);
}
inline NodePtr Bool(bool value) {
  return std::make_unique<BooleanNode>(value);
}
inline NodePtr Var(const std::string& name) {
  return std::make_unique<VariableNode>(name);
}
inline NodePtr Local(const std::string& name) {
  return std::make_unique<LocalVariableNode>(name);
}
inline NodePtr Assign(NodePtr target, NodePtr value) {
  return std::make_unique<AssignmentNode>(std::move(target), std::move(value));
}
inline NodePtr Execute(const std::string& path) {
  return std::make_unique<ExecuteNode>(Str(path), nullptr, nullptr);
}
inline NodePtr Break() {
  return std::make_unique<BreakNode>();
}
inline NodePtr Return(NodePtr value) {
  return std::make_unique<ReturnNode>(std::move(value));
}
inline NodePtr Exit(NodePtr message) {
  return std::make_unique<ExitNode>(std::move(message));
}
inline NodePtr If(NodePtr condition, NodePtr then_branch, NodePtr else_branch = nullptr) {
  return std::make_unique<IfNode>(std::move(condition), std::move(then_branch),
                                  std::move(else_branch));
}
inline NodePtr While(NodePtr condition, NodePtr body) {
  return std::make_unique<WhileNode>(std::move(condition), std::move(body));
}

// Joins the nodes left to right, one at a time, as the parser does.
template <class List>
NodePtr Join(std::vector<NodePtr> nodes) {
  if (nodes.empty())
    return nullptr;
  NodePtr list = std::move(nodes[0]);
  for (size_t i = 1; i < nodes.size(); ++i)
    list = List::Make(std::move(list), std::move(nodes[i]));
  return list;
}

template <class... Nodes>
NodePtr Seq(Nodes... nodes) {
  std::vector<NodePtr> list;
  (list.push_back(std::move(nodes)), ...);
  return Join<SemicolonNode>(std::move(list));
}

template <class... Nodes>
NodePtr Comma(Nodes... nodes) {
  std::vector<NodePtr> list;
  (list.push_back(std::move(nodes)), ...);
  return Join<CommaNode>(std::move(list));
}

// Defines a function in the table and returns its symbol.
inline Symbol* Define(SymbolTable& table,
                      const std::string& name,
                      NodePtr parameters,
                      NodePtr locals,
                      NodePtr body,
                      FunctionKind kind = FunctionKind::kPlain) {
  Symbol* symbol = table.FindOrAddFunction(name);
  symbol->MakeFunction(std::make_shared<FunctionNode>(symbol, std::move(parameters),
                                                      std::move(locals), std::move(body)),
                       kind);
  return symbol;
}

inline NodePtr Call(SymbolTable& table, const std::string& name, NodePtr arguments = nullptr) {
  return std::make_unique<CallNode>(table.FindOrAddFunction(name), std::move(arguments));
}

}  // namespace script::build

#endif  // SCRIPT_TESTS_NODE_BUILDERS_H_
