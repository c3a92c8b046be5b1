// The command interpreters of Windows ("cmd.exe" and, on 9x, "command.com") as far as the suite
// needs them: the two commands that remove a folder with everything in it, which the extractor
// shell leaves in RunOnce,
//   cmd.exe /D /C rmdir /S /Q "FOLDER"
//   command.com /C deltree /Y "FOLDER"
// Any other command is refused with exit code 1, nothing done. The exit code is 0 when the
// folder is gone, else 1.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win/process.h"
#include "platform/win/shell_file_operation.h"

namespace {

// The folder of a removal command, which must be exactly one of the two forms above.
std::optional<std::string> FolderToRemove(std::string_view arguments) {
  for (std::string_view form : {"/D /C rmdir /S /Q \"", "/C deltree /Y \""}) {
    if (!arguments.starts_with(form))
      continue;
    std::string_view folder = arguments.substr(form.size());
    if (folder.size() < 2 || folder.back() != '"')
      return std::nullopt;
    folder.remove_suffix(1);
    if (folder.find('"') != std::string_view::npos)
      return std::nullopt;
    return std::string(folder);
  }
  return std::nullopt;
}

}  // namespace

int main() {
  const std::string_view arguments = win::CommandLineArguments(win::GetCommandLine());
  const std::optional<std::string> folder = FolderToRemove(arguments);
  if (!folder) {
    std::fprintf(stderr, "not carried out: %.*s\n", static_cast<int>(arguments.size()),
                 arguments.data());
    return 1;
  }
  const std::string from = *folder + std::string(2, '\0');
  win::SHFILEOPSTRUCT operation{};
  operation.wFunc = win::FO_DELETE;
  operation.pFrom = from.c_str();
  operation.fFlags = win::FOF_SILENT | win::FOF_NOCONFIRMATION | win::FOF_NOERRORUI;
  return win::SHFileOperation(&operation) == 0 ? 0 : 1;
}
