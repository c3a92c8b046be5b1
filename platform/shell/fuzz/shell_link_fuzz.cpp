// Shell link files come from other machines: any bytes must parse or be refused, what parses must
// write back and parse again, what was read and not changed must write back byte for byte, and a
// link re-pointed at another target must still write a file that parses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/shell/shell_link_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto link = win::ParseShellLink({data, size});
  if (!link)
    return 0;
  win::ShellLinkTargetPath(*link);
  win::ExtraDataTarget(*link, win::kEnvironmentVariableBlock);
  auto bytes = win::SerializeShellLink(*link);
  auto again = win::ParseShellLink(bytes);
  if (!again || win::SerializeShellLink(*again) != bytes)
    std::abort();
  win::SetShellLinkTargetPath(*link, "C:\\Target\\app.exe");
  win::SetExtraDataTarget(*link, win::kIconEnvironmentBlock, win::kHasExpIcon, "%X%\\icon.ico");
  if (!win::ParseShellLink(win::SerializeShellLink(*link)))
    std::abort();
  return 0;
}
