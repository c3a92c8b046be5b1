// Whole scripts: read from the machine's files, parsed, and run against a recording executor.
#include <gtest/gtest.h>

#include "platform/win/tests/test_machine.h"
#include "script/tests/compile_support.h"

namespace script {
namespace {

TEST(CompiledScriptTest, SourcesAndIncludesAreReadFromTheMachineInTextMode) {
  win::testing::TestMachine machine;
  machine.WriteFile(machine.c() / "Scripts" / "Main.script",
                    "#include \"Lib\\Helpers.script\"\r\n"
                    "StoreFunction Backup() {\r\n  key = Root();\r\n  StoreKey(key);\r\n}\r\n");
  machine.WriteFile(machine.c() / "Scripts" / "Lib" / "Helpers.script",
                    "Function Root() {\r\n  Return \"HKCU\\Software\";\r\n}\r\n");
  RecordingExecutor executor;
  SourceFileList sources;
  MachineSourceProvider provider;
  CompileEnvironment environment{executor, sources, provider};
  SymbolTablePtr table(new SymbolTable("Main", nullptr, SymbolTable::kGlobalBuckets));
  ParseContext context(environment, *table, "C:\\Scripts\\Main.script");
  ASSERT_TRUE(context.IsOpen());
  EXPECT_TRUE(ParseSource(context));
  EXPECT_EQ(context.GetErrorCount(), 0);
  EXPECT_TRUE(executor.calls.empty());
  EXPECT_TRUE(table->AllFunctionsHaveBodies());

  ParseContext missing(environment, *table, "C:\\Scripts\\None.script");
  EXPECT_FALSE(missing.IsOpen());
}

TEST(CompiledScriptTest, AParsedScriptRunsItsStatements) {
  Compiler compiler;
  ASSERT_TRUE(
      compiler.Compile("Function Path(key) { Return \"HKLM\\\\\" + key; }\n"
                       "StoreFunction Backup() {\n"
                       "  LOCAL base = Path(\"Software\");\n"
                       "  BeginEnum(sub, base);\n"
                       "  While (EnumKey(sub)) {\n"
                       "    StoreKey(base + \"\\\\\" + sub);\n"
                       "    IF (sub == \"Stop\") Break;\n"
                       "  }\n"
                       "  IF (GetPlatform() == WINXP) StoreFile(SYSTEMPATH + \"\\\\x.dll\");\n"
                       "  Else Exit \"not XP\";\n"
                       "}\n"));
  // Two sub-keys, then the enumeration ends.
  int steps = 0;
  struct Enumerating : RecordingExecutor {
    int* steps;
    int32_t EnumKey(Symbol* symbol) override {
      RecordingExecutor::EnumKey(symbol);
      if (++*steps > 2)
        return 1;
      symbol->SetValue(ScriptValue::String(*steps == 1 ? "A" : "Stop"));
      return 0;
    }
  };
  struct Run : TestContext {
    Enumerating enumerating;
    IExecutor& GetExecutor() override { return enumerating; }
  } run;
  run.enumerating.steps = &steps;
  run.enumerating.Answer(ExecutorEvent::kGetPlatform, 5);
  run.enumerating.Answer(ExecutorEvent::kSystemPath, 0, "C:\\WINDOWS\\system32");
  run.global = compiler.table;
  run.current = compiler.table;
  ScriptValue result = compiler.table->Find("Backup", true)->GetBody()->Evaluate(run);
  EXPECT_EQ(result.GetCompletion(), CompletionState::kNormal);
  EXPECT_EQ(
      run.enumerating.Requests(),
      (std::vector<std::string>{"BeginEnum(Main::sub, HKLM\\\\Software, 0)", "EnumKey(Main::sub)",
                                "StoreKey(HKLM\\\\Software\\\\A)", "EnumKey(Main::sub)",
                                "StoreKey(HKLM\\\\Software\\\\Stop)", "GetPlatform(0)",
                                "SystemPath()", "StoreFile(C:\\WINDOWS\\system32\\\\x.dll)"}));
}

}  // namespace
}  // namespace script
