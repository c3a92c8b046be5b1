// A script of about 1 MB: parsing it (scanning, parsing and building every function's tree)
// and saving its compiled file, which should cost about as much.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/win/tests/test_machine.h"
#include "script/event_executor.h"
#include "script/parse_context.h"
#include "script/script_parser.h"
#include "script/source_file_list.h"
#include "script/source_provider.h"
#include "script/symbol_file_archive.h"
#include "script/symbol_table.h"

namespace script {
namespace {

class SilentExecutor : public EventExecutor {
  EventAnswer Raise(ExecutorEvent, const EventArguments&) override { return {}; }
};

class OneFileProvider : public SourceProvider {
 public:
  explicit OneFileProvider(const std::string& text) : text_(text) {}
  std::optional<std::string> ReadSource(const std::string&) override { return text_; }

 private:
  const std::string& text_;
};

std::string MakeScript(size_t size) {
  std::string script;
  for (int i = 0; script.size() < size; ++i) {
    const std::string n = std::to_string(i);
    script += "// Settings of application " + n + "\n";
    script += "Function Helper" + n + "(a, b) {\n  LOCAL c = a + b;\n";
    script += "  IF (c == \"x\" AND a != b) Return c; Else Return \"none\";\n}\n";
    script += "DetectFunction Detect" + n + "() {\n  IF (Detect(\"app" + n +
              ".exe\", \"HKLM\\Software\\App\")) Option(\"App " + n + "\", \"Store" + n +
              "\", \"Apply" + n + "\");\n}\n";
    script += "StoreFunction Store" + n + "() {\n  LOCAL key = \"HKLM\\Software\\Vendor" + n +
              "\";\n  StoreKey(key);\n  StoreValue(key, \"InstallPath\");\n";
    script += "  BeginEnum(sub, key);\n  While (EnumKey(sub)) { StoreKey(key + \"\\\" + sub); }\n";
    script += "  x = Helper" + n + "(\"a\", \"b\");\n  /* files */\n";
    script += "  StoreFile(APPLICATIONPATH + \"\\app.ini\");\n}\n";
    script += "ApplyFunction Apply" + n + "() {\n  ApplyKey(\"HKCU\\A" + n +
              "\", \"HKCU\\B\");\n  ApplyFile(\"C:\\f.txt\", NEWER);\n";
    script += "  SetValue(\"HKCU\\A\", \"v\", \"1\", DWORD);\n  Print \"applied\", GENERAL;\n}\n";
  }
  return script;
}

// The global table of the script; null when it does not parse.
SymbolTablePtr Compile(const std::string& script, SourceFileList& sources) {
  SilentExecutor executor;
  OneFileProvider provider(script);
  CompileEnvironment environment{executor, sources, provider};
  SymbolTablePtr table(new SymbolTable("Bench", nullptr, SymbolTable::kGlobalBuckets));
  ParseContext context(environment, *table, "C:\\Scripts\\Bench.script");
  if (!ParseSource(context) || context.GetErrorCount())
    return nullptr;
  return table;
}

void BM_ParseOneMegabyteScript(benchmark::State& state) {
  const std::string script = MakeScript(1 << 20);
  for (auto _ : state) {
    SourceFileList sources;
    SymbolTablePtr table = Compile(script, sources);
    if (!table)
      state.SkipWithError("the generated script did not parse");
    else
      benchmark::DoNotOptimize(table->Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(script.size()));
}
BENCHMARK(BM_ParseOneMegabyteScript)->Unit(benchmark::kMillisecond);

void BM_SaveOneMegabyteScript(benchmark::State& state) {
  win::testing::TestMachine machine;
  const std::string script = MakeScript(1 << 20);
  SourceFileList sources;
  SymbolTablePtr table = Compile(script, sources);
  if (!table) {
    state.SkipWithError("the generated script did not parse");
    return;
  }
  for (auto _ : state) {
    SymbolFileArchive archive("C:\\Bench.kyvsym");
    if (!archive.SaveTable(*table, sources, true))
      state.SkipWithError("the compiled file was not written");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(script.size()));
}
BENCHMARK(BM_SaveOneMegabyteScript)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace script
