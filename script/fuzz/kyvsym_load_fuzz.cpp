// Compiled symbol files from disk are outside input: loading the index and then reading every
// definition must reject anything malformed with an archive error, never crash or hang. The input
// follows a valid banner and version, so mutations reach the table and the definitions instead of
// failing the fixed 52-byte prefix; use symbol_file.dict for the chunk tags.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "platform/win/tests/test_machine.h"
#include "script/nodes/node.h"
#include "script/source_file_list.h"
#include "script/symbol_file_archive.h"
#include "script/symbol_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static win::testing::TestMachine machine;
  static const std::filesystem::path file = machine.c() / "Program.kyvsym";
  {
    static constexpr char kBanner[] = "Talvora Systems Varnell Tan Script Symbol File *";
    static constexpr char kVersion[] = {0x02, 0x00, 0x03, 0x00};
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(kBanner, sizeof kBanner - 1);
    out.write(kVersion, sizeof kVersion);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  script::SourceFileList sources;
  script::SymbolFileArchive archive("C:\\Program.kyvsym");
  script::SymbolTablePtr table = archive.LoadTable(sources);
  if (!table)
    return 0;
  table->ForEachEntry([](int32_t, script::SymbolTableEntry& entry) {
    if (std::shared_ptr<script::Node> body = entry.symbol->GetBody()) {
      std::string listing;
      body->Dump(listing, "");
    }
    entry.symbol->GetValue();
  });
  return 0;
}
