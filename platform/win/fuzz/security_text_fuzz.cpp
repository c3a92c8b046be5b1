// Kept descriptors and SID texts come from files of the machine root, which other programs can
// change: any text must read without harm, and what reads must write back the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/win/object_security.h"
#include "platform/win/sid.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto sid = win::SidFromText(text)) {
    if (win::GetLengthSid(sid->data()) != sid->size() ||
        win::SidFromText(win::SidToText(sid->data())) != sid)
      __builtin_trap();
  }
  auto descriptor = win::SecurityFromText(text);
  if (!descriptor.empty()) {
    if (win::SecurityFromText(win::SecurityToText(descriptor)) != descriptor)
      __builtin_trap();
    auto copy = win::SelfRelativeCopy(descriptor.data());
    if (!copy || !win::IsWellFormedSecurity(*copy))
      __builtin_trap();
  }
  return 0;
}
