// The registry editor ("regedit.exe") in its silent forms, on the machine's registry:
//   regedit /S /E FILE KEY   writes KEY and everything below it to FILE (none when KEY is missing)
//   regedit /S FILE          applies the registry file FILE
// Files are Windows paths of the machine. The exit code is 0 when the work was done, else 1.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/path_resolver.h"
#include "tools/winmachine/commands.h"
#include "tools/winmachine/reg_file.h"
#include "tools/winmachine/reg_syntax.h"

namespace {

bool IsOption(const std::string& word, char letter) {
  return word.size() == 2 && (word[0] == '/' || word[0] == '-') &&
         (word[1] == letter || word[1] == letter - 'a' + 'A');
}

// The host file of a Windows path whose folder exists; empty otherwise.
std::string HostFile(const std::string& windows) {
  const auto resolved = win::ResolvePath(windows);
  return resolved && resolved->parent_exists && !resolved->is_directory ? resolved->host.string()
                                                                        : std::string();
}

int Run(std::vector<std::string> words) {
  if (!words.empty() && IsOption(words.front(), 's'))
    words.erase(words.begin());
  const bool exporting = !words.empty() && IsOption(words.front(), 'e');
  if (exporting)
    words.erase(words.begin());
  if (words.size() != (exporting ? 2u : 1u)) {
    std::fprintf(stderr, "regedit: expected /S /E FILE KEY or /S FILE\n");
    return 1;
  }
  const std::string file = HostFile(words[0]);
  if (file.empty())
    return 1;
  if (exporting)
    return winmachine::ExportRegFile(winmachine::ParseKeyName(words[1]), file, true) ==
                   win::ERROR_SUCCESS
               ? 0
               : 1;
  return winmachine::ImportRegFile(file) == win::ERROR_SUCCESS ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "regedit: %s\n", error.what());
    return 1;
  }
}
