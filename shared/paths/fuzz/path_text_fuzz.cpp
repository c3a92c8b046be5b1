// Feeds arbitrary text to the path parsers that read outside input: INI paths and their escapes,
// batch-file lines and chains, dot resolution of file paths, UNC splits and wild-card patterns.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shared/paths/environment_file.h"
#include "shared/paths/file_path.h"
#include "shared/paths/ini_path.h"
#include "shared/paths/unc_path.h"
#include "shared/paths/wild_card_string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  IniPath ini(text);
  std::string file, section, key;
  ini.Split(&file, &section, &key, true);
  ini.SetParts(std::string(), section, key);
  IniPath::Unescape(text);

  FilePath path(text);
  path.Normalize();
  path.GetExtension();
  path.SetExtension("txt");
  path.GetRootPrefixLength();
  UNCPath unc(text);
  unc.Split(&file, &section, &key);

  const std::size_t half = text.size() / 2;
  WildCardString(text.substr(0, half)).Matches(text.substr(half));

  EnvironmentFile batch(FilePath("C:\\fuzz.bat"));
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    batch.AddLine(text.substr(start, end - start));
    start = end + 1;
  }
  // SetValue rebuilds the index: the names and values are taken first.
  std::vector<std::pair<std::string, std::string>> values;
  for (const auto& [name, entry] : batch.GetIndex())
    values.emplace_back(name, entry.value);
  for (const auto& [name, value] : values)
    batch.SetValue(name, value + ";X");
  batch.SetValue("PATH", text.substr(half));
  return 0;
}
