#include "script/nodes/flow_control_nodes.h"

#include <gtest/gtest.h>

#include "script/tests/node_builders.h"
#include "script/tests/script_test_support.h"

namespace script {
namespace {

using namespace build;

TEST(FlowControlNodesTest, CompletionStatesTravelAsSpecified) {
  TestContext context;
  SymbolTable& global = *context.global;

  // Break inside an If inside a While leaves the loop with the If's value, Normal.
  ScriptValue loop = While(Bool(true), If(Bool(true), Break()))->Evaluate(context);
  EXPECT_EQ(loop.GetCompletion(), CompletionState::kNormal);

  // Return inside a While inside a function ends the function; the call makes it Normal.
  Define(global, "Five", nullptr, nullptr, While(Bool(true), Return(Int(5))));
  ScriptValue five = Call(global, "Five")->Evaluate(context);
  EXPECT_EQ(five.GetCompletion(), CompletionState::kNormal);
  EXPECT_EQ(five.GetInteger(), 5);

  // Return without a value gives the empty value.
  Define(global, "Nothing", nullptr, nullptr, Return(nullptr));
  ScriptValue nothing = Call(global, "Nothing")->Evaluate(context);
  EXPECT_EQ(nothing.GetCompletion(), CompletionState::kNormal);
  EXPECT_EQ(nothing.GetString(), "");

  // A Break that ends a called body reaches the caller as Break and ends its loop too.
  Define(global, "Breaks", nullptr, nullptr, Break());
  EXPECT_EQ(Call(global, "Breaks")->Evaluate(context).GetCompletion(), CompletionState::kBreak);
  ScriptValue outer =
      While(Bool(true), Seq(Call(global, "Breaks"), Execute("never")))->Evaluate(context);
  EXPECT_EQ(outer.GetCompletion(), CompletionState::kNormal);

  // Exit reports 8 with its message and fails the entry.
  ScriptValue exited = Exit(Str("Done"))->Evaluate(context);
  EXPECT_EQ(exited.GetCompletion(), CompletionState::kError);
  EXPECT_EQ(context.executor.Requests(), std::vector<std::string>{"HandleRunTimeError(8, Done)"});
}

TEST(FlowControlNodesTest, WhileEndsOnAConditionThatFails) {
  TestContext context;
  context.executor.Answer(ExecutorEvent::kExecute, 1);
  ScriptValue value = While(Execute("poll"), Execute("body"))->Evaluate(context);
  EXPECT_EQ(value.GetCompletion(), CompletionState::kNormal);
  EXPECT_EQ(context.executor.Requests(), std::vector<std::string>{"Execute(poll, , 0)"});

  // An error in the condition ends the loop with the error.
  TestContext errors;
  ScriptValue failed = While(Exit(nullptr), Execute("body"))->Evaluate(errors);
  EXPECT_EQ(failed.GetCompletion(), CompletionState::kError);
}

TEST(FlowControlNodesTest, CallOfAnUndefinedFunctionReportsFour) {
  TestContext context;
  ScriptValue value = Call(*context.global, "Missing")->Evaluate(context);
  EXPECT_EQ(value.GetCompletion(), CompletionState::kError);
  EXPECT_EQ(context.executor.Requests(),
            std::vector<std::string>{"HandleRunTimeError(4, Missing)"});
}

TEST(FlowControlNodesTest, ExecuteLanguageAndLanguagesAskTheExecutor) {
  TestContext context;
  context.executor.Answer(ExecutorEvent::kLanguage, 0, "German");
  ExecuteNode execute(Str("tool.exe"), Str("/q"), Str("12abc"));
  EXPECT_TRUE(execute.Evaluate(context).IsTrue());
  ExecuteNode zero(Str("tool.exe"), nullptr, Str("0"));
  zero.Evaluate(context);
  EXPECT_EQ(LanguageNode().Evaluate(context).GetString(), "German");
  LanguagesNode languages(Str("EN,DE"));
  EXPECT_TRUE(languages.Evaluate(context).IsTrue());
  EXPECT_EQ(context.executor.Requests(),
            (std::vector<std::string>{"Execute(tool.exe, /q, 1)", "Execute(tool.exe, , 0)",
                                      "Language()", "Languages(EN,DE)"}));

  context.executor.Answer(ExecutorEvent::kLanguage, 0, std::nullopt);
  ScriptValue no_answer = LanguageNode().Evaluate(context);
  EXPECT_EQ(no_answer.GetRepresentation(), ScriptValue::kBoth);
  context.executor.Answer(ExecutorEvent::kLanguages, 1);
  EXPECT_FALSE(languages.Evaluate(context).IsTrue());
}

TEST(FlowControlNodesTest, DebuggingHostHearsOfStatementsCallsAndReturns) {
  TestContext context;
  context.debugging = true;
  Define(*context.global, "F", nullptr, nullptr, nullptr);
  NodePtr call = Call(*context.global, "F");
  call->SetPosition(1u << 24 | 7);
  call->Evaluate(context);
  NodePtr statement = Break();
  statement->SetPosition(1u << 24 | 9);
  statement->Evaluate(context);
  EXPECT_EQ(context.executor.calls,
            (std::vector<std::string>{"SendDebugInfo(C:\\Scripts\\Test.script, 7, 1)",
                                      "SendDebugInfo(, 0, 2)",
                                      "SendDebugInfo(C:\\Scripts\\Test.script, 9, 0)"}));
}

}  // namespace
}  // namespace script
