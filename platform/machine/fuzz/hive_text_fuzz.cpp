// Hive files and journal lines come from outside (other programs, Wine, a damaged disk): any
// text must parse or fail with HiveFormatError, and what parses must write and read back the same.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "platform/machine/hive_change.h"
#include "platform/machine/hive_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    machine::HiveHeader header;
    auto root = machine::ParseHive(text, "fuzz.reg", &header);
    auto written = machine::WriteHive(*root, header);
    auto again = machine::ParseHive(written, "again.reg", &header);
    // The root key is written only with values, a class or options: else its time is not kept.
    if (root->values().empty() && root->class_name().empty() && root->options().empty())
      root->set_modified(again->modified());
    if (!again->SameContent(*root))
      __builtin_trap();
  } catch (const machine::HiveFormatError&) {
  }
  try {
    auto change = machine::ParseChange(text);
    machine::RegKey root(u"");
    machine::ApplyChange(root, change);
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
