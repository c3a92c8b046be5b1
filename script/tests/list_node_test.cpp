#include "script/nodes/list_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "script/tests/node_builders.h"
#include "script/tests/script_test_support.h"

namespace script {
namespace {

using namespace build;

int Depth(const Node* node) {
  if (!node || !node->IsList())
    return 0;
  auto* list = static_cast<const ListNode*>(node);
  return 1 + std::max(Depth(list->GetLeft()), Depth(list->GetRight()));
}

// Red-black rules: no red node has a red child, every path has the same number of blacks.
int BlackHeight(const Node* node) {
  if (!node || !node->IsList())
    return 1;
  auto* list = static_cast<const ListNode*>(node);
  for (const Node* child : {list->GetLeft(), list->GetRight()}) {
    if (list->GetColour() == ListNode::kRed && child && child->IsList()) {
      EXPECT_EQ(static_cast<const ListNode*>(child)->GetColour(), ListNode::kBlack);
    }
  }
  const int left = BlackHeight(list->GetLeft());
  EXPECT_EQ(left, BlackHeight(list->GetRight()));
  return left + (list->GetColour() == ListNode::kBlack ? 1 : 0);
}

std::vector<int32_t> DumpedIntegers(const Node& node) {
  std::string listing;
  node.Dump(listing, "");
  std::vector<int32_t> integers;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("Integer: ");
    if (at != std::string::npos)
      integers.push_back(std::stoi(line.substr(at + 9)));
  }
  return integers;
}

TEST(ListNodeTest, ThousandStatementsStayShallowAndInSourceOrder) {
  for (bool append_at_right : {true, false}) {
    NodePtr list = Int(0);
    for (int32_t i = 1; i < 1000; ++i) {
      list = append_at_right ? SemicolonNode::Make(std::move(list), Int(i))
                             : SemicolonNode::Make(Int(-i), std::move(list));
    }
    EXPECT_LE(Depth(list.get()), 20);
    BlackHeight(list.get());
    std::vector<int32_t> expected(1000);
    for (int32_t i = 0; i < 1000; ++i)
      expected[i] = append_at_right ? i : i - 999;
    EXPECT_EQ(DumpedIntegers(*list), expected);

    TestContext context;
    EXPECT_EQ(list->Evaluate(context).GetInteger(), append_at_right ? 999 : 0);
  }
}

TEST(ListNodeTest, ValueListsAppendLeftToRightAndBindFromTheRight) {
  TestContext context;
  NodePtr values = Comma(Int(1), Int(2), Int(3));
  ScriptValueList list;
  EXPECT_EQ(values->AppendValues(context, list), 3);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].GetInteger(), 1);
  EXPECT_EQ(list[2].GetInteger(), 3);

  NodePtr targets = Comma(Var("x"), Var("y"));
  EXPECT_EQ(targets->BindValues(context, list), 2);
  ASSERT_EQ(list.size(), 1u);  // the leading surplus value stays
  EXPECT_EQ(context.global->Find("x", false)->GetValue()->GetInteger(), 2);
  EXPECT_EQ(context.global->Find("y", false)->GetValue()->GetInteger(), 3);
}

TEST(ListNodeTest, SequenceStopsAtTheFirstStatementThatDoesNotEndNormally) {
  TestContext context;
  ScriptValue value = Seq(Execute("one"), Break(), Execute("three"))->Evaluate(context);
  EXPECT_EQ(value.GetCompletion(), CompletionState::kBreak);
  EXPECT_EQ(context.executor.Requests(), std::vector<std::string>{"Execute(one, , 0)"});
}

TEST(ListNodeTest, CancellationIsObservedBetweenStatements) {
  TestContext context;
  context.cancel_after = 3;
  std::vector<NodePtr> statements;
  for (int i = 0; i < 10; ++i)
    statements.push_back(Execute(std::to_string(i)));
  NodePtr list = Join<SemicolonNode>(std::move(statements));
  ScriptValue value = list->Evaluate(context);
  EXPECT_EQ(value.GetCompletion(), CompletionState::kCancelled);
  const size_t ran = context.executor.Requests().size();
  EXPECT_GE(ran, 1u);
  EXPECT_LT(ran, 10u);
  EXPECT_EQ(context.executor.Requests().front(), "Execute(0, , 0)");
}

}  // namespace
}  // namespace script
