// Windows paths come from scripts, catalogs and peers: any text must parse or be refused, an
// accepted path must read back as itself, and no path of drive C: may lead outside its folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/machine/fuzz_machine.h"
#include "platform/win/path_resolver.h"

namespace {

std::filesystem::path MakeMachine() {
  std::filesystem::path root = machine::MakeFuzzMachine("path");
  std::filesystem::create_directories(root / "drive_c" / "Folder" / "Sub");
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path root = MakeMachine();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  win::ParseWindowsPath(text);
  auto resolved = win::ResolvePath(text, win::kAllowWildcards);
  if (resolved && resolved->windows.drive == 'C') {
    // A path that names acceptable entries reads back as itself.
    auto again = win::ParseWindowsPath(resolved->windows.Text());
    if (!again || again->Text() != resolved->windows.Text())
      __builtin_trap();
    auto drive = (root / "drive_c").lexically_normal();
    auto relative = resolved->host.lexically_normal().lexically_relative(drive);
    if (relative.empty() || *relative.begin() == "..")
      __builtin_trap();
  }
  return 0;
}
