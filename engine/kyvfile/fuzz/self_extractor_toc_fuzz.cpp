// Reads arbitrary bytes as a self-extractor's table of contents ending at the end of the file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/kyvfile/quor_file.h"
#include "engine/kyvfile/self_extractor_table_of_contents.h"
#include "platform/machine/fuzz_machine.h"
#include "platform/mfc/exception.h"

namespace {

std::filesystem::path MakeMachine() {
  return machine::MakeFuzzMachine("toc");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Static, so the machine is set up once per process and later inputs reuse its drive.
  static const std::filesystem::path root = MakeMachine();
  // The stream is a temporary that ends with this statement, which flushes and closes the file
  // before Open reads it.
  std::ofstream(root / "drive_c" / "fuzz.exe", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  QuorFile file;
  if (!file.Open("C:\\fuzz.exe", mfc::CFile::modeRead | mfc::CFile::typeBinary))
    return 0;
  SelfExtractorTableOfContents toc;
  // Only mfc exceptions count as a refusal of bad input; another kind escapes and ends the run.
  try {
    toc.Read(file, size);
  } catch (const mfc::CException&) {
  }
  return 0;
}
