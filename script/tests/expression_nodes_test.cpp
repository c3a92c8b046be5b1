#include "script/nodes/expression_nodes.h"

#include <gtest/gtest.h>

#include "script/tests/node_builders.h"
#include "script/tests/script_test_support.h"

namespace script {
namespace {

using namespace build;

TEST(ExpressionNodesTest, OperandsOfComparisonsAndConcatenationRunRightFirst) {
  TestContext context;
  ScriptValue joined = ConcatenationNode(Execute("left"), Execute("right")).Evaluate(context);
  EqualNode(Execute("a"), Execute("b")).Evaluate(context);
  NotEqualNode(Execute("c"), Execute("d")).Evaluate(context);
  EXPECT_EQ(
      context.executor.Requests(),
      (std::vector<std::string>{"Execute(right, , 0)", "Execute(left, , 0)", "Execute(b, , 0)",
                                "Execute(a, , 0)", "Execute(d, , 0)", "Execute(c, , 0)"}));
  EXPECT_EQ(joined.GetString(), "11");
}

TEST(ExpressionNodesTest, AndAndOrShortCircuit) {
  struct Case {
    bool is_and;
    bool left;
    bool right_runs;
    bool result;
  } cases[] = {
      {true, false, false, false},
      {true, true, true, true},
      {false, true, false, true},
      {false, false, true, true},
  };
  for (const auto& c : cases) {
    TestContext context;
    NodePtr node;
    if (c.is_and)
      node = std::make_unique<AndNode>(Bool(c.left), Execute("right"));
    else
      node = std::make_unique<OrNode>(Bool(c.left), Execute("right"));
    ScriptValue value = node->Evaluate(context);
    EXPECT_EQ(value.IsTrue(), c.result);
    EXPECT_EQ(context.executor.Requests().size(), c.right_runs ? 1u : 0u);
  }
}

TEST(ExpressionNodesTest, ComparisonsFollowTheLeftValue) {
  struct Case {
    NodePtr left;
    NodePtr right;
    bool equal;
  } cases[] = {
      {Str("abc"), Str("ABC"), true}, {Int(10), Str("010"), true}, {Str("010"), Int(10), false},
      {Str(""), Int(0), false},       {Int(0), Str(""), true},     {nullptr, Int(0), true},
  };
  for (auto& c : cases) {
    TestContext context;
    const bool equal = EqualNode(std::move(c.left), std::move(c.right)).Evaluate(context).IsTrue();
    EXPECT_EQ(equal, c.equal);
  }
  TestContext context;
  EXPECT_TRUE(NotEqualNode(Str("a"), Str("b")).Evaluate(context).IsTrue());
  ScriptValue sum = ConcatenationNode(Int(1), Int(2)).Evaluate(context);
  EXPECT_EQ(sum.GetString(), "12");
}

TEST(ExpressionNodesTest, LiteralsAndLogLevels) {
  TestContext context;
  EXPECT_EQ(BooleanNode(true).Evaluate(context).GetInteger(), 1);
  EXPECT_EQ(StringNode("C:\\Temp\\x").Evaluate(context).GetString(), "C:\\Temp\\x");
  EXPECT_EQ(VeryDetailedLogNode().Evaluate(context).GetInteger(), 3);
  EXPECT_EQ(GeneralLogNode().Evaluate(context).GetInteger(), 0);
  // Listing a number literal leaves it a number: it is still stored as kind 0.
  IntegerNode five(5);
  std::string listing;
  five.Dump(listing, "");
  EXPECT_EQ(listing, "Integer: 5\n");
  MemoryArchive archive;
  five.Serialize(archive);
  ASSERT_GT(archive.bytes.size(), 5u);
  EXPECT_EQ(archive.bytes[5], ScriptValue::kIntegerOnly);
  // A value list used as a condition is false and evaluates nothing.
  EXPECT_FALSE(Comma(Execute("a"), Execute("b"))->Evaluate(context).IsTrue());
  EXPECT_TRUE(context.executor.Requests().empty());
}

}  // namespace
}  // namespace script
