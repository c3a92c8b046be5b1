// Opens arbitrary bytes as a template file and reads every object slot as raw words, as the
// template load does before each object's own reader runs: no input may crash, hang or read
// outside the file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/request/template_file.h"
#include "engine/request/template_objects.h"
#include "platform/mfc/archive.h"
#include "platform/win/tests/test_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const win::testing::TestMachine machine;
  std::ofstream(machine.c() / "fuzz.qmt", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  TemplateFile file("C:\\fuzz.qmt", template_objects::kAllObjects);
  if (!file.OpenForReading())
    return 0;
  for (int index = 0; index < TObjectListFile::kObjectCount; ++index) {
    TObject words([](mfc::CArchive& archive) {
      win::DWORD word = 0;
      for (int i = 0; i < 16; ++i)
        archive >> word;
    });
    file.ReadObject(index, words);
  }
  return 0;
}
