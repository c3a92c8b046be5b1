#include "script/nodes/symbol_nodes.h"

#include <gtest/gtest.h>

#include "script/tests/node_builders.h"
#include "script/tests/script_test_support.h"

namespace script {
namespace {

using namespace build;

// Notes the current table each time it is evaluated.
class TableProbe : public Node {
 public:
  explicit TableProbe(std::vector<SymbolTablePtr>* seen) : seen_(seen) {}
  const char* GetClassName() const override { return "TableProbe"; }
  ScriptValue Evaluate(EvaluationContext& context) override {
    seen_->push_back(context.GetCurrentTable());
    return ScriptValue();
  }

 private:
  std::vector<SymbolTablePtr>* seen_;
};

TEST(SymbolNodesTest, EachCallGetsALocalTableUnderTheGlobalTable) {
  TestContext context("Outlook");
  SymbolTable& global = *context.global;
  std::vector<SymbolTablePtr> seen;
  Define(global, "Backup", nullptr, nullptr,
         Seq(std::make_unique<TableProbe>(&seen), Var("caller_local")));
  // The caller has a local of its own, which the callee must not see.
  Define(
      global, "Caller", nullptr, Local("caller_local"),
      Seq(Assign(Local("caller_local"), Int(1)), Call(global, "Backup"), Call(global, "Backup")));
  Call(global, "Caller")->Evaluate(context);

  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0]->GetParent(), &global);
  EXPECT_EQ(seen[1]->GetParent(), &global);
  EXPECT_EQ(seen[0]->GetName().rfind("Backup", 0), 0u);
  EXPECT_NE(seen[0]->GetName(), "Backup");
  EXPECT_NE(seen[0]->GetName(), seen[1]->GetName());
  EXPECT_EQ(seen[0]->GetFullName(), "Outlook::" + seen[0]->GetName());
  EXPECT_EQ(context.current.get(), &global);
  // Not visible in the callee: reported as undefined (7) twice, and the run goes on.
  EXPECT_EQ(context.executor.Requests(),
            (std::vector<std::string>{"HandleRunTimeError(7, caller_local)",
                                      "HandleRunTimeError(7, caller_local)"}));
}

TEST(SymbolNodesTest, ParametersBindInOrderAndMismatchReportsFive) {
  TestContext context;
  SymbolTable& global = *context.global;
  Define(global, "Pair", Comma(Local("a"), Local("b")), nullptr,
         Return(std::make_unique<ConcatenationNode>(Var("a"), Var("b"))));
  ScriptValue pair = Call(global, "Pair", Comma(Int(1), Int(2)))->Evaluate(context);
  EXPECT_EQ(pair.GetString(), "12");

  ScriptValue mismatch = Call(global, "Pair", Int(1))->Evaluate(context);
  EXPECT_EQ(mismatch.GetCompletion(), CompletionState::kError);
  ASSERT_EQ(context.executor.Requests().size(), 1u);
  EXPECT_EQ(context.executor.Requests()[0].rfind("HandleRunTimeError(5, Pair", 0), 0u);

  // Run as an entry (no arguments), a function with a parameter fails the same way.
  Symbol* one = Define(global, "One", Local("a"), nullptr, nullptr);
  EXPECT_EQ(one->GetBody()->Evaluate(context).GetCompletion(), CompletionState::kError);
}

TEST(SymbolNodesTest, VariableErrorsThreeAndSeven) {
  TestContext context;
  SymbolTable& global = *context.global;
  Define(global, "F", nullptr, nullptr, nullptr);
  ScriptValue function_as_variable = Var("F")->Evaluate(context);
  EXPECT_EQ(function_as_variable.GetCompletion(), CompletionState::kError);
  ScriptValue undefined = Var("never")->Evaluate(context);
  EXPECT_EQ(undefined.GetCompletion(), CompletionState::kNormal);
  EXPECT_EQ(undefined.GetString(), "");
  EXPECT_EQ(context.executor.Requests(),
            (std::vector<std::string>{"HandleRunTimeError(3, F)", "HandleRunTimeError(7, never)"}));
}

TEST(SymbolNodesTest, AssignmentsCreateGlobalsAndLocalsShadowThem) {
  TestContext context;
  SymbolTable& global = *context.global;
  // Without LOCAL the name becomes a global that later calls see.
  Define(global, "SetGlobal", nullptr, nullptr, Assign(Var("shared"), Str("set")));
  Define(global, "Shadow", nullptr, Local("shared"),
         Seq(Assign(Var("shared"), Str("inner")), Return(Var("shared"))));
  Call(global, "SetGlobal")->Evaluate(context);
  EXPECT_EQ(Call(global, "Shadow")->Evaluate(context).GetString(), "inner");
  EXPECT_EQ(global.Find("shared", false)->GetValue()->GetString(), "set");

  ScriptValue pair = Assign(Comma(Var("x"), Var("y")), Comma(Int(1), Int(2)))->Evaluate(context);
  EXPECT_EQ(pair.GetString(), "");
  EXPECT_EQ(global.Find("x", false)->GetValue()->GetInteger(), 1);
  EXPECT_EQ(global.Find("y", false)->GetValue()->GetInteger(), 2);

  // A chain assigns right to left, in statements and in declarations alike.
  ScriptValue chained = Assign(Var("a"), Assign(Var("b"), Int(3)))->Evaluate(context);
  EXPECT_EQ(chained.GetInteger(), 3);
  for (const char* name : {"a", "b"}) {
    ASSERT_TRUE(global.Find(name, false) && global.Find(name, false)->IsVariable()) << name;
    EXPECT_EQ(global.Find(name, false)->GetValue()->GetInteger(), 3) << name;
  }
  Define(global, "Declares", nullptr, Assign(Local("d"), Assign(Var("e"), Int(5))),
         Return(Var("d")));
  EXPECT_EQ(Call(global, "Declares")->Evaluate(context).GetInteger(), 5);
  ASSERT_TRUE(global.Find("e", false) && global.Find("e", false)->IsVariable());
  EXPECT_EQ(global.Find("e", false)->GetValue()->GetInteger(), 5);
}

TEST(SymbolNodesTest, FewerValuesThanTargetsBindTheEmptyValue) {
  TestContext context;
  Assign(Comma(Var("first"), Var("second"), Var("third")), Int(9))->Evaluate(context);
  SymbolTable& global = *context.global;
  EXPECT_EQ(global.Find("third", false)->GetValue()->GetInteger(), 9);
  for (const char* name : {"first", "second"}) {
    ScriptValue value = *global.Find(name, false)->GetValue();
    EXPECT_EQ(value.GetString(), "") << name;
    EXPECT_EQ(value.GetInteger(), 0) << name;
  }
}

TEST(SymbolNodesTest, FunctionReplacedDuringItsOwnCallFinishesTheCall) {
  TestContext context;
  SymbolTable& global = *context.global;
  Define(global, "SelfReplacing", nullptr, nullptr,
         Seq(Assign(Var("SelfReplacing"), Int(1)), Execute("after"), Return(Str("done"))));
  ScriptValue value = Call(global, "SelfReplacing")->Evaluate(context);
  EXPECT_EQ(value.GetString(), "done");
  EXPECT_TRUE(global.Find("SelfReplacing", false)->IsVariable());
  EXPECT_EQ(context.executor.Requests(), std::vector<std::string>{"Execute(after, , 0)"});
  // Later calls of the name report an undefined function.
  EXPECT_EQ(Call(global, "SelfReplacing")->Evaluate(context).GetCompletion(),
            CompletionState::kError);
  EXPECT_EQ(context.executor.Requests().back(), "HandleRunTimeError(4, SelfReplacing)");
}

TEST(SymbolNodesTest, BlocksOpenANestedTableOnlyWithABody) {
  TestContext context;
  std::vector<SymbolTablePtr> seen;
  ScopeNode empty(Local("unused"), nullptr);
  EXPECT_EQ(empty.Evaluate(context).GetString(), "");
  EXPECT_EQ(context.global->Count(), 0);

  ScopeNode block(Assign(Local("inner"), Int(4)),
                  Seq(std::make_unique<TableProbe>(&seen), Var("inner")));
  EXPECT_EQ(block.Evaluate(context).GetInteger(), 4);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]->GetParent(), context.global.get());
  EXPECT_EQ(context.global->Find("inner", false), nullptr);
  EXPECT_EQ(context.current.get(), context.global.get());
}

}  // namespace
}  // namespace script
