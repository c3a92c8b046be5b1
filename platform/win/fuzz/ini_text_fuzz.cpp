// INI files come from other machines and programs: any text must read without harm, and edits
// must keep what they do not touch.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win/ini_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  win::IniText ini(text);
  for (const auto& section : ini.SectionNames()) {
    if (auto keys = ini.KeyNames(section)) {
      for (const auto& key : *keys)
        ini.Value(section, key);
    }
  }
  auto sections = ini.SectionNames();
  ini.Set("Fuzz", "Key", "Value");
  if (ini.Value("fuzz", "key").value_or("") != "Value")
    __builtin_trap();
  ini.DeleteSection("Fuzz");
  win::IniText again(ini.Text());
  if (again.SectionNames().size() + 1 < sections.size())
    __builtin_trap();
  return 0;
}
