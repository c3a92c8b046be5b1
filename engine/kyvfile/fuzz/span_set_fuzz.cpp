// Reads arbitrary bytes as a KYV file in segment form spanning up to three media of a set on drive
// C: ("set.kyv", "set.kyv002.skyv", "set.kyv003.skyv"), block checksums verified: the header, the
// segment group across the media, the stream, a seek inside it and its length. Two 16-bit
// little-endian lengths give the first two media; the rest is the third. No medium is asked for.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/kyvfile/kyv_media_control.h"
#include "engine/kyvfile/vrnl_spanning_ui.h"
#include "platform/machine/fuzz_machine.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/file.h"

namespace {

constexpr const char* kMedia[] = {"set.kyv", "set.kyv002.skyv", "set.kyv003.skyv"};

std::filesystem::path MakeMachine() {
  std::filesystem::path root = machine::MakeFuzzMachine("span-set");
  // A medium that is missing is never waited for.
  VRNLSpanningUI::SetPromptHost({0, 0, [](const std::string&) { return 2; }});
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path root = MakeMachine();
  if (size < 4)
    return 0;
  const std::size_t first = std::min<std::size_t>(data[0] | data[1] << 8, size - 4);
  const std::size_t second = std::min<std::size_t>(data[2] | data[3] << 8, size - 4 - first);
  const std::size_t lengths[] = {first, second, size - 4 - first - second};
  const std::uint8_t* at = data + 4;
  for (int i = 0; i < 3; ++i) {
    const auto path = root / "drive_c" / kMedia[i];
    std::filesystem::remove(path);
    if (i > 0 && lengths[i] == 0)
      continue;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(at), static_cast<std::streamsize>(lengths[i]));
    at += lengths[i];
  }
  KYVMediaControl control(true, ~std::uint64_t{0});
  try {
    mfc::CFileException error;
    if (!control.Open("C:\\set.kyv", mfc::CFile::modeRead, &error))
      return 0;
    std::vector<std::uint8_t> buffer(4096);
    while (control.Read(buffer.data(), static_cast<win::UINT>(buffer.size())) > 0) {
    }
    const win::ULONGLONG length = control.GetLength64();
    control.Seek64(static_cast<win::LONGLONG>(length / 2), mfc::CFile::begin);
    control.Read(buffer.data(), static_cast<win::UINT>(buffer.size()));
    control.Close();
  } catch (const mfc::CException&) {
  }
  return 0;
}
