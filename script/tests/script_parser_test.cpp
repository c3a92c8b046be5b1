#include "script/script_parser.h"

#include <gtest/gtest.h>

#include <sstream>

#include "script/nodes/node_factory.h"
#include "script/tests/compile_support.h"

namespace script {
namespace {

std::string SyntaxError(int code, int line, const std::string& path = Compiler::kMain) {
  return "HandleSyntaxError(" + std::to_string(code) + ", " + std::to_string(line) + ", " + path +
         ")";
}

// The listing of a function f whose body lists as `lines`.
std::string BodyListing(const std::string& lines) {
  std::string listing = "Function: f\n{\n";
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);)
    listing += "\t" + line + "\n";
  return listing + "}\n";
}

TEST(ScriptParserTest, ErrorCodesAtTheirLines) {
  struct Case {
    const char* what;
    std::string source;
    std::vector<std::string> errors;
  } cases[] = {
      {"stray character", "Function f() {\n  x = 1 @;\n}\n", {SyntaxError(1, 2)}},
      {"statement outside a function", "Function f() { }\n\nx = 1 ;\n", {SyntaxError(11, 3)}},
      {"missing closing brace before a definition",
       "Function a() {\n  x = 1;\n\nFunction b() {\n}\n",
       {SyntaxError(12, 5)}},
      {"store action in a plain function",
       "Function f() {\n  StoreKey ( \"x\" ) ;\n}\n",
       {SyntaxError(1, 2)}},
      {"error recovery reports at the next semicolon",
       "Function f() {\n  x = (1\n  + ;\n}\n",
       {SyntaxError(1, 3)}},
      {"kind of a called function",
       "ApplyFunction a() { }\nStoreFunction s() {\n  a();\n}\n",
       {SyntaxError(6, 3)}},
      {"overlong token",
       "Function f() {\n  x = " + std::string(5000, 'y') + ";\n}\n",
       {SyntaxError(10, 2)}},
      {"missing include", "Function f() { }\n#include \"Missing.script\"\n", {SyntaxError(9, 2)}},
      {"include naming no file", "#include \"\"\n", {SyntaxError(9, 1)}},
      {"end of input inside a body", "Function f() {\n  x = 1;\n", {}},
      {"trailing comma in a parameter list",
       "Function f(a, ) {\n  x = 1;\n}\n",
       {SyntaxError(11, 3)}},
      {"stray closing brace before a definition",
       "Function a() { }\n}\nFunction b() {\n}\n",
       {SyntaxError(12, 4)}},
      {"header without its body before a definition",
       "Function f(, )\n\nFunction g() { }\n",
       {SyntaxError(12, 3)}},
      {"stray parenthesis outside a function",
       "Function a() { }\n) x = 1;\n",
       {SyntaxError(11, 2)}},
  };
  for (const auto& c : cases) {
    Compiler compiler;
    EXPECT_FALSE(compiler.Compile(c.source)) << c.what;
    EXPECT_EQ(compiler.executor.calls, c.errors) << c.what;
  }
}

TEST(ScriptParserTest, ValidStatementsAndLiterals) {
  Compiler compiler;
  ASSERT_TRUE(
      compiler.Compile("Function f() {\n  ;\n  { }\n  { LOCAL dropped; }\n  x = \"abc\";\n}\n"
                       "ApplyFunction g(a, b = 2) { LOCAL c = 3, d; LOCAL e;\n"
                       "  If (a == b) Return c; }\n"));
  // Four statements (three of them empty) in a balanced sequence, in source order.
  EXPECT_EQ(compiler.Dump("f"),
            "Function: f\n{\n\t;\n\t\t;\n\t\t;\n\t\t\t=\n\t\t\t\tVariable: x\n"
            "\t\t\t\tString: abc\n}\n");
  EXPECT_EQ(compiler.table->Find("g", true)->GetFunctionKind(), FunctionKind::kApply);
  EXPECT_EQ(compiler.Dump("g"),
            "Function: g\n\t,\n\t\tLocal: a\n\t\t=\n\t\t\tLocal: b\n\t\t\tInteger: 2\n{\n"
            "\t,\n\t\t=\n\t\t\tLocal: c\n\t\t\tInteger: 3\n\t\t,\n\t\t\tLocal: d\n"
            "\t\t\tLocal: e\n\tIf\n\t\t==\n\t\t\tVariable: a\n\t\t\tVariable: b\n"
            "\t\tReturn\n\t\t\tVariable: c\n}\n");
  EXPECT_TRUE(compiler.executor.calls.empty());
}

TEST(ScriptParserTest, EachKindAllowsItsOwnActions) {
  struct Case {
    const char* statement;
    std::vector<const char*> accepted_in;
  } cases[] = {
      {"StoreKey(\"x\");", {"StoreFunction"}},
      {"StoreMappedValue(\"k\", \"v\", \";\");", {"StoreFunction"}},
      {"ApplyFile(\"f\", NEVER);", {"ApplyFunction"}},
      {"ApplyMappedValue(\"k\", \"v\", \"nk\", \"d\", TRUE, \"nv\");", {"ApplyFunction"}},
      {"SetValue(\"k\", \"v\", \"1\", DWORD);", {"ApplyFunction"}},
      {"Register \"x.dll\";", {"ApplyFunction"}},
      {"PrintException(\"oops\", GENERAL);", {"ApplyFunction"}},
      {"Option(\"a\", \"b\");", {"DetectFunction"}},
      {"DocExt(\"Word\", \"doc\");", {"DetectFunction"}},
      {"x = Option(\"a\");", {}},
      {"GetPlatform(TRUE);", {"Function", "ApplyFunction", "ValidateFunction"}},
      {"RetrieveValue(\"k\", \"v\", FALSE);", {"Function", "ApplyFunction", "ValidateFunction"}},
      {"BeginEnum(v, \"k\", TRUE);", {"Function", "ApplyFunction", "ValidateFunction"}},
      {"GetPlatform();",
       {"Function", "DetectFunction", "StoreFunction", "ApplyFunction", "ValidateFunction"}},
      {"Detect(\"a.exe\") AND KEYEXISTS(\"k\", TRUE);",
       {"Function", "DetectFunction", "StoreFunction", "ApplyFunction", "ValidateFunction"}},
      {"Print \"x\", DETAILED; Message(\"m\"); Exit \"done\";",
       {"Function", "DetectFunction", "StoreFunction", "ApplyFunction", "ValidateFunction"}},
  };
  const std::vector<std::string> kinds = {"Function", "DetectFunction", "StoreFunction",
                                          "ApplyFunction", "ValidateFunction"};
  for (const auto& c : cases) {
    for (const auto& kind : kinds) {
      const bool expected =
          std::find(c.accepted_in.begin(), c.accepted_in.end(), kind) != c.accepted_in.end();
      Compiler compiler;
      EXPECT_EQ(compiler.Compile(kind + " f() {\n" + c.statement + "\n}\n"), expected)
          << c.statement << " in " << kind;
    }
  }
}

// Each statement with and without its optional parts: an absent part gives no operand, and the
// tree survives the compiled file and a run.
TEST(ScriptParserTest, OptionalPartsOfEveryStatement) {
  struct Case {
    const char* kind;
    const char* statement;
    const char* dump;
  } cases[] = {
      {"Function", "Detect(\"a\");", "Detect\n\tString: a\n"},
      {"Function", "Detect(\"a\", \"b\");", "Detect\n\tString: a\n\tString: b\n"},
      {"Function", "Execute(\"p\", \"q\");", "Execute\n\tString: p\n\tString: q\n"},
      {"Function", "Execute(\"p\", \"q\", TRUE);",
       "Execute\n\tString: p\n\tString: q\n\tBoolean: 1\n"},
      {"Function", "FileExists(\"f\");", "FileExists\n\t\tString: f\n"},
      {"Function", "FileExists(\"f\", TRUE);", "FileExists\n\t\tString: f\n\t\t\tBoolean: 1\n"},
      {"Function", "DirectoryExists(\"d\");", "DirectoryExists\n\t\tString: d\n"},
      {"Function", "DirectoryExists(\"d\", FALSE);",
       "DirectoryExists\n\t\tString: d\n\t\t\tBoolean: 0\n"},
      {"Function", "KEYEXISTS(\"k\");", "KeyExists\n\t\tString: k\n"},
      {"Function", "KEYEXISTS(\"k\", TRUE);", "KeyExists\n\t\tString: k\n\t\t\tBoolean: 1\n"},
      {"Function", "ValueExists(\"k\", \"v\");", "ValueExists\n\t\tString: k\n\t\tString: v\n"},
      {"Function", "ValueExists(\"k\", \"v\", TRUE);",
       "ValueExists\n\t\tString: k\n\t\tString: v\n\t\t\tBoolean: 1\n"},
      {"Function", "RetrieveValue(\"k\", \"v\");", "RetrieveValue\n\tString: k\n\tString: v\n"},
      {"Function", "RetrieveValue(\"k\", \"v\", TRUE);",
       "RetrieveValue\n\tString: k\n\tString: v\n\t\tBoolean: 1\n"},
      {"Function", "GetPlatform();", "GetPlatform\n"},
      {"Function", "GetPlatform(TRUE);", "GetPlatform\n\t\tBoolean: 1\n"},
      {"Function", "BeginEnum(e, \"k\");", "BeginEnum\n\te\n\tString: k\n"},
      {"Function", "BeginEnum(e, \"k\", TRUE);", "BeginEnum\n\te\n\tString: k\n\t\tBoolean: 1\n"},
      {"Function", "Print \"x\";", "Print\n\tString: x\n"},
      {"Function", "Print (\"x\", GENERAL);", "Print\n\tString: x\n\tGeneral\n"},
      {"Function", "Exit;", "Exit\n"},
      {"Function", "Exit \"x\";", "Exit\n\tString: x\n"},
      {"Function", "Exit (\"x\");", "Exit\n\tString: x\n"},
      {"Function", "LANGUAGES \"en\";", "Languages\n\tString: en\n"},
      {"Function", "LANGUAGES (\"en\");", "Languages\n\tString: en\n"},
      {"Function", "Message \"m\";", "Message\n\tString: m\n"},
      {"Function", "Message (\"m\");", "Message\n\tString: m\n"},
      {"DetectFunction", "Option(\"a\");", "Option\n\tString: a\n"},
      {"DetectFunction", "Option(\"a\", \"b\");", "Option\n\tString: a\n\tString: b\n"},
      {"DetectFunction", "Option(\"a\", \"b\", \"c\");",
       "Option\n\tString: a\n\tString: b\n\tString: c\n"},
      {"DetectFunction", "Option(\"a\", \"b\", \"c\", \"d\");",
       "Option\n\tString: a\n\tString: b\n\tString: c\n\tString: d\n"},
      {"DetectFunction", "DocExt(\"a\", \"b\");", "DocExt\n\tString: a\n\tString: b\n"},
      {"StoreFunction", "StoreMappedKey(\"k\");", "StoreMappedKey\n\tString: k\n"},
      {"StoreFunction", "StoreMappedKey(\"k\", \"n\");",
       "StoreMappedKey\n\tString: k\n\tString: n\n"},
      {"StoreFunction", "StoreMappedSubKeys(\"k\");", "StoreMappedSubKeys\n\tString: k\n"},
      {"StoreFunction", "StoreMappedSubKeys(\"k\", \"n\");",
       "StoreMappedSubKeys\n\tString: k\n\tString: n\n"},
      {"StoreFunction", "StoreMappedValue(\"k\", \"v\");",
       "StoreMappedValue\n\tString: k\n\tString: v\n"},
      {"StoreFunction", "StoreMappedValue(\"k\", \"v\", \"n\");",
       "StoreMappedValue\n\tString: k\n\tString: v\n\tString: n\n"},
      {"ApplyFunction", "ApplyKey(\"k\");", "ApplyKey\n\tString: k\n"},
      {"ApplyFunction", "ApplyKey(\"k\", \"n\");", "ApplyKey\n\tString: k\n\tString: n\n"},
      {"ApplyFunction", "ApplySubKeys(\"k\");", "ApplySubKeys\n\tString: k\n"},
      {"ApplyFunction", "ApplySubKeys(\"k\", \"n\");", "ApplySubKeys\n\tString: k\n\tString: n\n"},
      {"ApplyFunction", "ApplyMappedKey(\"k\");", "ApplyMappedKey\n\tString: k\n"},
      {"ApplyFunction", "ApplyMappedKey(\"k\", \"n\");",
       "ApplyMappedKey\n\tString: k\n\tString: n\n"},
      {"ApplyFunction", "ApplyMappedKey(\"k\", \"n\", TRUE);",
       "ApplyMappedKey\n\tString: k\n\tString: n\n\tBoolean: 1\n"},
      {"ApplyFunction", "ApplyMappedKey(\"k\", \"n\", TRUE, \"d\");",
       "ApplyMappedKey\n\tString: k\n\tString: n\n\tString: d\n\tBoolean: 1\n"},
      {"ApplyFunction", "ApplyMappedSubKeys(\"k\");", "ApplyMappedSubKeysNode\n\tString: k\n"},
      {"ApplyFunction", "ApplyMappedSubKeys(\"k\", \"n\", FALSE, \"d\");",
       "ApplyMappedSubKeysNode\n\tString: k\n\tString: n\n\tString: d\n\tBoolean: 0\n"},
      {"ApplyFunction", "ApplyValue(\"k\", \"v\");", "ApplyValue\n\tString: k\n\tString: v\n"},
      {"ApplyFunction", "ApplyValue(\"k\", \"v\", \"n\");",
       "ApplyValue\n\tString: k\n\tString: v\n\tString: n\n"},
      {"ApplyFunction", "ApplyValue(\"k\", \"v\", \"n\", \"m\");",
       "ApplyValue\n\tString: k\n\tString: v\n\tString: n\n\tString: m\n"},
      {"ApplyFunction", "ApplyMappedValue(\"k\", \"v\");",
       "ApplyMappedValue\n\tString: k\n\tString: v\n"},
      {"ApplyFunction", "ApplyMappedValue(\"k\", \"v\", \"n\");",
       "ApplyMappedValue\n\tString: k\n\tString: v\n\tString: n\n"},
      {"ApplyFunction", "ApplyMappedValue(\"k\", \"v\", \"n\", \"d\");",
       "ApplyMappedValue\n\tString: k\n\tString: v\n\tString: n\n\tString: d\n"},
      {"ApplyFunction", "ApplyMappedValue(\"k\", \"v\", \"n\", \"d\", TRUE);",
       "ApplyMappedValue\n\tString: k\n\tString: v\n\tString: n\n\tBoolean: 1\n\tString: d\n"},
      {"ApplyFunction", "ApplyMappedValue(\"k\", \"v\", \"n\", \"d\", TRUE, \"m\");",
       "ApplyMappedValue\n\tString: k\n\tString: v\n\tString: n\n\tString: m\n\tBoolean: "
       "1\n\tString: d\n"},
      {"ApplyFunction", "ApplyFile(\"f\");", "ApplyFile\n\tString: f\n"},
      {"ApplyFunction", "ApplyFile(\"f\", \"g\");", "ApplyFile\n\tString: f\n\tString: g\n"},
      {"ApplyFunction", "ApplyFile(\"f\", NEVER);", "ApplyFile\n\tString: f\n\tNEVER\n"},
      {"ApplyFunction", "ApplyFile(\"f\", \"g\", ALWAYS);",
       "ApplyFile\n\tString: f\n\tString: g\n\tALWAYS\n"},
      {"ApplyFunction", "ApplyDirectory(\"d\");", "ApplyDirectory\n\tString: d\n"},
      {"ApplyFunction", "ApplyDirectory(\"d\", \"e\", NEWER);",
       "ApplyDirectory\n\tString: d\n\tString: e\n\tNEWER\n"},
      {"ApplyFunction", "GetMappedPath(\"p\");", "GetMappedPath\n\tString: p\n"},
      {"ApplyFunction", "GetMappedPath(\"p\", \"q\");",
       "GetMappedPath\n\tString: p\n\tString: q\n"},
      {"ApplyFunction", "PrintException \"x\";", "PrintException\n\tString: x\n"},
      {"ApplyFunction", "PrintException (\"x\", DETAILED);",
       "PrintException\n\tString: x\n\tDetailed\n"},
      {"ApplyFunction", "Register \"r\";", "Register\n\tString: r\n"},
      {"ApplyFunction", "Register (\"r\");", "Register\n\tString: r\n"},
  };
  for (const auto& c : cases) {
    Compiler compiler;
    ASSERT_TRUE(compiler.Compile(std::string(c.kind) + " f() {\n" + c.statement + "\n}\n"))
        << c.statement;
    const std::string dump = compiler.Dump("f");
    EXPECT_EQ(dump, BodyListing(c.dump)) << c.statement;

    Symbol* function = compiler.table->Find("f", true);
    MemoryArchive archive;
    archive.SetTable(compiler.table.get());
    NodeFactory::WriteObject(archive, function->GetBody().get());
    archive.Rewind();
    NodePtr read = NodeFactory::ReadObject(archive);
    ASSERT_TRUE(read) << c.statement;
    std::string read_dump;
    read->Dump(read_dump, "");
    EXPECT_EQ(read_dump, dump) << c.statement;

    TestContext context;
    context.global = context.current = compiler.table;
    function->GetBody()->Evaluate(context);
  }
}

TEST(ScriptParserTest, PrecedenceAssociativityAndTheDanglingElse) {
  struct Case {
    const char* statement;
    const char* dump;
  } cases[] = {
      {"a == b AND c == d;",
       "==\n\tand\n\t\t==\n\t\t\tVariable: a\n\t\t\tVariable: b\n\t\tVariable: c\n\tVariable: d\n"},
      {"a = b == c;", "=\n\tVariable: a\n\t==\n\t\tVariable: b\n\t\tVariable: c\n"},
      {"a = b = c;", "=\n\tVariable: a\n\t=\n\t\tVariable: b\n\t\tVariable: c\n"},
      {"Return a == b;", "Return\n\t==\n\t\tVariable: a\n\t\tVariable: b\n"},
      {"x = \"a\" + b + WINXP;",
       "=\n\tVariable: x\n\t+\n\t\t+\n\t\t\tString: a\n\t\t\tVariable: b\n\t\tWINXP\n"},
      {"IF (a) IF (b) x; Else y;",
       "If\n\tVariable: a\n\tIf\n\t\tVariable: b\n\t\tVariable: x\n\t\tVariable: y\n"},
      {"a != (b OR c);", "!=\n\tVariable: a\n\tor\n\t\tVariable: b\n\t\tVariable: c\n"},
  };
  for (const auto& c : cases) {
    Compiler compiler;
    ASSERT_TRUE(compiler.Compile(std::string("Function f() {\n") + c.statement + "\n}\n"))
        << c.statement;
    EXPECT_EQ(compiler.Dump("f"), BodyListing(c.dump)) << c.statement;
  }
}

TEST(ScriptParserTest, NestingBeyondTheStackLimitFailsWithoutAMessage) {
  const auto nested = [](int depth) {
    return "Function f() {\n  x = " + std::string(depth, '(') + "y" + std::string(depth, ')') +
           ";\n}\n";
  };
  Compiler shallow;
  EXPECT_TRUE(shallow.Compile(nested(50)));
  Compiler deep;
  EXPECT_FALSE(deep.Compile(nested(250)));
  EXPECT_TRUE(deep.executor.calls.empty());
}

TEST(ScriptParserTest, OverlongOperatorChainsAreRefusedInsteadOfBuildingDeepTrees) {
  std::string chain = "x";
  for (int i = 0; i < 5000; ++i)
    chain += " + x";
  Compiler compiler;
  EXPECT_FALSE(compiler.Compile("Function f() {\n  y = " + chain + ";\n}\n"));
  EXPECT_EQ(compiler.executor.calls, std::vector<std::string>{SyntaxError(10, 2)});

  // A long statement list stays shallow and is accepted.
  std::string many;
  for (int i = 0; i < 5000; ++i)
    many += "x = x + \"a\";\n";
  Compiler lists;
  EXPECT_TRUE(lists.Compile("Function f() {\n" + many + "}\n"));
}

TEST(ScriptParserTest, CallsResolveFunctionsDefinedLaterAndKeepPositions) {
  Compiler compiler;
  ASSERT_TRUE(
      compiler.Compile("StoreFunction s() {\n  helper(1, \"two\");\n  later();\n}\n"
                       "Function helper(a, b) { }\nStoreFunction later() { }\n"));
  EXPECT_EQ(compiler.Dump("s"),
            "Function: s\n{\n\t;\n\t\tCall = helper\n\t\t\t,\n\t\t\t\tInteger: 1\n"
            "\t\t\t\tString: two\n\t\tCall = later\n}\n");
  EXPECT_TRUE(compiler.table->AllFunctionsHaveBodies());
  Compiler undefined;
  ASSERT_TRUE(undefined.Compile("Function f() { missing(); }"));
  EXPECT_EQ(undefined.table->FindFunctionWithoutBody()->GetName(), "missing");
  // Path constants add their global symbol.
  Compiler paths;
  ASSERT_TRUE(paths.Compile("Function f() { x = SYSTEMPATH + \"\\\\a\"; }"));
  EXPECT_TRUE(paths.table->Find("SYSTEMPATH", true)->IsUndefined());
  // A second definition replaces the first.
  Compiler twice;
  ASSERT_TRUE(twice.Compile("Function f() { a; }\nFunction f() { b; }\n"));
  EXPECT_EQ(twice.Dump("f"), "Function: f\n{\n\tVariable: b\n}\n");
}

TEST(ScriptParserTest, IncludesResolveAbsoluteRootedRelativeAndUncNames) {
  Compiler compiler;
  auto& files = compiler.provider.files;
  files["D:\\Lib\\Absolute.script"] = "Function fromAbsolute() { }\n";
  files["C:\\Rooted\\R.script"] = "Function fromRooted() { }\n";
  files["C:\\Scripts\\Sub\\Relative.script"] =
      "Function fromRelative() { }\n#include \"Nested.script\"\n";
  files["C:\\Scripts\\Sub\\Nested.script"] = "Function fromNested() { }\n";
  files["\\\\server\\share\\Unc.script"] = "Function fromUnc() { }\n";
  ASSERT_TRUE(
      compiler.Compile("#include \"D:\\Lib\\Absolute.script\"\n#include \"\\Rooted\\R.script\"\n"
                       "#include \"Sub\\Relative.script\" Function main() { }\n"
                       "#include \"\\\\server\\share\\Unc.script\"\n"));
  for (const char* name :
       {"fromAbsolute", "fromRooted", "fromRelative", "fromNested", "fromUnc", "main"}) {
    EXPECT_TRUE(compiler.table->Find(name, true) && compiler.table->Find(name, true)->GetBody())
        << name;
  }
  EXPECT_EQ(compiler.sources.GetName(1), "C:\\Scripts\\Main.script");
  EXPECT_EQ(compiler.sources.GetName(2), "D:\\Lib\\Absolute.script");
  EXPECT_EQ(compiler.sources.Count(), 6);
  // Positions carry the file's index.
  EXPECT_EQ(compiler.table->Find("fromNested", true)->GetBody()->GetPosition() >> 24, 5u);
}

TEST(ScriptParserTest, ErrorsInsideAnIncludedFileAreReportedThereAndAsNine) {
  Compiler compiler;
  compiler.provider.files["C:\\Scripts\\Bad.script"] = "Function g() {\n  x = 1 @;\n}\n";
  EXPECT_FALSE(compiler.Compile("Function f() { }\n\n#include \"Bad.script\"\n"));
  EXPECT_EQ(
      compiler.executor.calls,
      (std::vector<std::string>{SyntaxError(1, 2, "C:\\Scripts\\Bad.script"), SyntaxError(9, 3)}));

  // An included file whose parse fails silently still fails the include.
  Compiler silent;
  silent.provider.files["C:\\Scripts\\Open.script"] = "Function g() {\n";
  EXPECT_FALSE(silent.Compile("#include \"Open.script\"\n"));
  EXPECT_EQ(silent.executor.calls, std::vector<std::string>{SyntaxError(9, 1)});
}

TEST(ScriptParserTest, IncludeCyclesAreRefusedWithNine) {
  Compiler self;
  EXPECT_FALSE(self.Compile("Function f() { }\n#include \"main.SCRIPT\"\n"));
  EXPECT_EQ(self.executor.calls, std::vector<std::string>{SyntaxError(9, 2)});

  Compiler cycle;
  cycle.provider.files["C:\\Scripts\\A.script"] = "#include \"B.script\"\n";
  cycle.provider.files["C:\\Scripts\\B.script"] = "\n#include \"A.script\"\n";
  EXPECT_FALSE(cycle.Compile("#include \"A.script\"\n"));
  EXPECT_EQ(
      cycle.executor.calls,
      (std::vector<std::string>{SyntaxError(9, 2, "C:\\Scripts\\B.script"),
                                SyntaxError(9, 1, "C:\\Scripts\\A.script"), SyntaxError(9, 1)}));
  // Each file was opened once.
  EXPECT_EQ(cycle.provider.reads.size(), 3u);
}

}  // namespace
}  // namespace script
