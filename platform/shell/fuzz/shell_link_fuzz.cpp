// Shell link files come from other machines: any bytes must parse or be refused, and what parses
// must write back and parse again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/shell/shell_link_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto link = win::ParseShellLink({data, size});
  if (!link)
    return 0;
  win::ShellLinkTargetPath(*link);
  auto bytes = win::SerializeShellLink(*link);
  if (!win::ParseShellLink(bytes))
    std::abort();
  return 0;
}
