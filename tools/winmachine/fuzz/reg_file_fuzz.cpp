// Registry files come from users and other machines: any bytes must parse or fail with a
// UsageError naming the line, never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/machine/fuzz_machine.h"
#include "tools/winmachine/commands.h"
#include "tools/winmachine/reg_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Values are read in the machine's code page.
  static const auto root = machine::MakeFuzzMachine("reg-file");
  try {
    winmachine::ParseRegFile(std::string(reinterpret_cast<const char*>(data), size), "fuzz.reg");
  } catch (const winmachine::UsageError&) {
  }
  return 0;
}
