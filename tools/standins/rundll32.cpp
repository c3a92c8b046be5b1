// The DLL runner of Windows ("rundll32.exe"): calls the export of a library in its entry form
// (window, instance, argument text, show flag),
//   rundll32.exe LIBRARY,ENTRY [TEXT]
// LIBRARY may be quoted; TEXT is the rest of the command line. The exit code is 0 once the entry
// has run, 1 when the command is malformed or the library or its entry cannot be found.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win/library.h"
#include "platform/win/process.h"

namespace {

using Entry = void (*)(win::HWND, win::HINSTANCE, char*, int);

constexpr int kShowDefault = 10;  // SW_SHOWDEFAULT

struct Command {
  std::string library;
  std::string entry;
  std::string text;
};

std::optional<Command> ParseCommand(std::string_view arguments) {
  Command command;
  std::size_t comma;
  if (arguments.starts_with('"')) {
    const std::size_t quote = arguments.find('"', 1);
    if (quote == std::string_view::npos || arguments.substr(quote + 1, 1) != ",")
      return std::nullopt;
    command.library = arguments.substr(1, quote - 1);
    comma = quote + 1;
  } else {
    comma = arguments.find(',');
    if (comma == std::string_view::npos)
      return std::nullopt;
    command.library = arguments.substr(0, comma);
  }
  std::string_view rest = arguments.substr(comma + 1);
  const std::size_t space = rest.find(' ');
  command.entry = rest.substr(0, space);
  if (space != std::string_view::npos)
    command.text = rest.substr(space + 1);
  if (command.library.empty() || command.entry.empty())
    return std::nullopt;
  return command;
}

}  // namespace

int main() {
  const std::string_view arguments = win::CommandLineArguments(win::GetCommandLine());
  std::optional<Command> command = ParseCommand(arguments);
  if (!command) {
    std::fprintf(stderr, "expected LIBRARY,ENTRY [TEXT]: %.*s\n",
                 static_cast<int>(arguments.size()), arguments.data());
    return 1;
  }
  win::HMODULE library = win::LoadLibrary(command->library.c_str());
  if (!library) {
    std::fprintf(stderr, "cannot load %s\n", command->library.c_str());
    return 1;
  }
  auto entry = reinterpret_cast<Entry>(win::GetProcAddress(library, command->entry.c_str()));
  if (!entry) {
    std::fprintf(stderr, "%s has no entry %s\n", command->library.c_str(), command->entry.c_str());
    win::FreeLibrary(library);
    return 1;
  }
  // The library stays loaded until the runner ends, right after the entry returns: what its
  // objects hold is the process's until then.
  entry(nullptr, library, command->text.data(), kShowDefault);
  return 0;
}
