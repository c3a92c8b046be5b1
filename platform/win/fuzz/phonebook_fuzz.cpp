// Phonebooks come from other machines with the user's settings: any text read as a phonebook must
// give its entries' records of every Windows version of the size asked, or refuse them, and a
// record read is written to another phonebook.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/win/error.h"
#include "platform/win/ini_text.h"
#include "platform/win/ras.h"

namespace {

constexpr char kPhonebook[] = "C:\\fuzz.pbk";
constexpr char kCopy[] = "C:\\copy.pbk";
constexpr win::DWORD kSizes[] = {1768, 1796, 2088, sizeof(win::RASENTRY)};

std::filesystem::path MakeMachine() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "vrnl-phonebook-fuzz-XXXXXX").string();
  std::filesystem::path root = mkdtemp(pattern.data());
  machine::CreateMachine(root / "machine", machine::MachineTraits());
  machine::SetCurrentRoot(root / "machine");
  return root / "machine";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path root = MakeMachine();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::ofstream(root / "drive_c" / "fuzz.pbk", std::ios::binary | std::ios::trunc)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
  std::filesystem::remove(root / "drive_c" / "copy.pbk");
  int entries = 0;
  for (const std::string& name : win::IniText(text).SectionNames()) {
    if (++entries > 4)
      break;
    for (win::DWORD record_size : kSizes) {
      win::RASENTRY record{};
      record.dwSize = record_size;
      win::DWORD size = sizeof record;
      if (win::RasGetEntryProperties(kPhonebook, name.c_str(), &record, &size, nullptr, nullptr) !=
          win::ERROR_SUCCESS)
        continue;
      if (record.dwSize != record_size)
        __builtin_trap();
      win::RasSetEntryProperties(kCopy, name.c_str(), &record, sizeof record, nullptr, 0);
    }
  }
  return 0;
}
