// ExtractorShell: the program at the front of every self-extracting file.
#include <string>

#include "deploy/shell/self_extractor_shell.h"
#include "platform/win/library.h"
#include "platform/win/process.h"
#include "platform/win/types.h"

namespace {

// The arguments as Windows hands a program its command line: without the program's own path.
std::string ArgumentsOf(const std::string& command_line) {
  std::size_t at = 0;
  bool quoted = false;
  for (; at < command_line.size(); ++at) {
    if (command_line[at] == '"')
      quoted = !quoted;
    else if (!quoted && (command_line[at] == ' ' || command_line[at] == '\t'))
      break;
  }
  while (at < command_line.size() && (command_line[at] == ' ' || command_line[at] == '\t'))
    ++at;
  return command_line.substr(at);
}

}  // namespace

int main() {
  char module[win::MAX_PATH + 1] = {};
  win::GetModuleFileName(nullptr, module, win::MAX_PATH);
  return extractorshell::RunExtractorShell(ArgumentsOf(win::GetCommandLine()), module);
}
