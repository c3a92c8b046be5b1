// Scanner and parser on arbitrary source text: no crash and no hang on any input. The input
// is the main source and also the one file it may include, so include chains and cycles are
// exercised too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/event_executor.h"
#include "script/nodes/node.h"
#include "script/parse_context.h"
#include "script/script_parser.h"
#include "script/script_value.h"
#include "script/source_file_list.h"
#include "script/source_provider.h"
#include "script/symbol_table.h"

namespace {

using namespace script;

class SilentExecutor : public EventExecutor {
  EventAnswer Raise(ExecutorEvent, const EventArguments&) override { return {}; }
};

class FuzzProvider : public SourceProvider {
 public:
  explicit FuzzProvider(std::string text) : text_(std::move(text)) {}
  std::optional<std::string> ReadSource(const std::string& path) override {
    const std::string upper = AnsiToUpper(path);
    if (upper == "C:\\SCRIPTS\\MAIN.SCRIPT" || upper == "C:\\SCRIPTS\\SELF.SCRIPT")
      return ToTextMode(text_);
    return std::nullopt;
  }

 private:
  std::string text_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SilentExecutor executor;
  SourceFileList sources;
  FuzzProvider provider(std::string(reinterpret_cast<const char*>(data), size));
  CompileEnvironment environment{executor, sources, provider};
  SymbolTablePtr table(new SymbolTable("Fuzz", nullptr, SymbolTable::kGlobalBuckets));
  {
    ParseContext context(environment, *table, "C:\\Scripts\\Main.script");
    ParseSource(context);
  }
  std::string listing;
  table->ForEachEntry([&listing](int32_t, SymbolTableEntry& entry) {
    if (std::shared_ptr<Node> body = entry.symbol->GetBody())
      body->Dump(listing, "");
  });
  return 0;
}
