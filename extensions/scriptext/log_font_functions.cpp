// The 16-bit font record an older system kept, widened to the record of the UTF-16 system.
#include <array>
#include <cstdint>
#include <string>

#include "extensions/common/result_channel.h"
#include "extensions/common/script_export.h"
#include "platform/win/codepage.h"
#include "platform/win/registry.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"

namespace {

// Five 2-byte numbers, eight single bytes and 32 face bytes make 50. Widened, they are five 4-byte
// numbers, the same eight bytes and 32 two-byte units: 20 + 8 + 64 = 92.
constexpr win::DWORD kAnsiRecordSize = 50;
constexpr win::DWORD kWideRecordSize = 92;
constexpr int kNumbers = 5;
constexpr int kFlags = 8;
constexpr int kFaceLength = 32;

// Builds the wide record byte by byte, low byte first, so no structure layout or alignment
// matters. The caller must pass at least kAnsiRecordSize bytes, since the offsets are not checked
// here.
std::array<win::BYTE, kWideRecordSize> Widen(const win::BYTE* ansi) {
  std::array<win::BYTE, kWideRecordSize> wide{};
  for (int i = 0; i < kNumbers; ++i) {
    // The 16-bit step keeps the sign: the bytes F4 FF are -12 and become F4 FF FF FF. Widened
    // without it they would read as 65524.
    auto number = static_cast<int16_t>(ansi[2 * i] | (ansi[2 * i + 1] << 8));
    auto widened = static_cast<uint32_t>(static_cast<int32_t>(number));
    for (int b = 0; b < 4; ++b)
      wide[4 * i + b] = static_cast<win::BYTE>(widened >> (8 * b));
  }
  for (int i = 0; i < kFlags; ++i)
    wide[4 * kNumbers + i] = ansi[2 * kNumbers + i];
  const win::BYTE* face = ansi + 2 * kNumbers + kFlags;
  std::string face_text;
  // A name that fills the whole field has no null, so the length bounds the loop as well.
  for (int i = 0; i < kFaceLength && face[i]; ++i)
    face_text.push_back(static_cast<char>(face[i]));
  std::u16string wide_face = win::AnsiToWide(face_text);
  win::BYTE* out = wide.data() + 4 * kNumbers + kFlags;
  // Copies at most 31 units; the last one stays zero from the initialisation, so the name is
  // terminated even when it has to be cut.
  for (size_t i = 0; i < wide_face.size() && i + 1 < kFaceLength; ++i) {
    out[2 * i] = static_cast<win::BYTE>(wide_face[i]);
    out[2 * i + 1] = static_cast<win::BYTE>(wide_face[i] >> 8);
  }
  return wide;
}

}  // namespace

// The script writes "LogFontA" itself, calls with an empty text, reads "LOGFONTW", then calls
// with any text to clear the key.
KYV_SCRIPT_EXPORT int ConvertLogFontAToW(const char* argument) {
  if (argument && *argument) {
    extension::DeleteResult("LogFontA");
    return 0;
  }
  if (extension::CurrentUserRoot().empty())
    return 0;
  RegistryKey key(extension::CurrentUserRoot() + "\\" + extension::ResultKey("LogFontA"));
  if (!key.Open(RegistryKey::kFullAccess))
    return 0;
  // Widen reads at fixed offsets, so type and exact size are checked first. In any other case no
  // "LOGFONTW" is written.
  auto found = key.FindValue("LogFontA");
  if (found == key.EndValues() || found->GetType() != win::REG_BINARY ||
      found->GetSize() != kAnsiRecordSize)
    return 0;
  auto wide = Widen(found->GetData());
  key.SetValue(RegistryValue(win::REG_BINARY, wide.data(), kWideRecordSize, "LOGFONTW"));
  return 0;
}
