// Compiling script sources held in memory, for the scanner and parser tests.
#ifndef SCRIPT_TESTS_COMPILE_SUPPORT_H_
#define SCRIPT_TESTS_COMPILE_SUPPORT_H_

#include <map>
#include <string>
#include <vector>

#include "script/parse_context.h"
#include "script/script_parser.h"
#include "script/source_file_list.h"
#include "script/source_provider.h"
#include "script/tests/script_test_support.h"

namespace script {

class MemorySourceProvider : public SourceProvider {
 public:
  std::map<std::string, std::string> files;
  std::vector<std::string> reads;

  std::optional<std::string> ReadSource(const std::string& path) override {
    reads.push_back(path);
    auto it = files.find(path);
    if (it == files.end())
      return std::nullopt;
    return ToTextMode(it->second);
  }
};

struct Compiler {
  static constexpr const char* kMain = "C:\\Scripts\\Main.script";

  RecordingExecutor executor;
  SourceFileList sources;
  MemorySourceProvider provider;
  SymbolTablePtr table{new SymbolTable("Main", nullptr, SymbolTable::kGlobalBuckets)};
  CompileEnvironment environment{executor, sources, provider};

  // True when the source parsed without any reported error.
  bool Compile(const std::string& text, const std::string& path = kMain) {
    provider.files[path] = text;
    ParseContext context(environment, *table, path);
    const bool accepted = ParseSource(context);
    return accepted && context.GetErrorCount() == 0;
  }

  std::string Dump(const std::string& function) {
    std::string listing;
    Symbol* symbol = table->Find(function, true);
    if (symbol && symbol->GetBody())
      symbol->GetBody()->Dump(listing, "");
    return listing;
  }
};

}  // namespace script

#endif  // SCRIPT_TESTS_COMPILE_SUPPORT_H_
