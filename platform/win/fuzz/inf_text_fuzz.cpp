// Setup files come with drivers and from other machines: any text must read without harm, and
// every line of every section must be reachable by its section name.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/win/inf_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  win::InfText inf(text);
  auto names = inf.SectionNames();
  if (names.size() != inf.SectionCount())
    __builtin_trap();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto* lines = inf.Section(names[i]);
    if (!lines)
      __builtin_trap();
    for (const auto& line : inf.SectionAt(i))
      line.Text();
  }
  return 0;
}
