// Builds the bytes of a file that holds a version resource, for tests of version reading.
#ifndef SHARED_FILES_TESTS_VERSION_FILE_H_
#define SHARED_FILES_TESTS_VERSION_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/res/version.h"

namespace version_file {

using Bytes = std::vector<std::uint8_t>;

inline void Pad(Bytes& out) {
  while (out.size() % 4)
    out.push_back(0);
}

// One entry of a version resource in its documented UNICODE layout.
inline Bytes Entry(const std::u16string& key,
                   const Bytes& value,
                   std::uint16_t value_length,
                   std::uint16_t type,
                   const std::vector<Bytes>& children = {}) {
  Bytes out(6, 0);
  for (char16_t c : key + u'\0') {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  Pad(out);
  out.insert(out.end(), value.begin(), value.end());
  for (const auto& child : children) {
    Pad(out);
    out.insert(out.end(), child.begin(), child.end());
  }
  out[0] = static_cast<std::uint8_t>(out.size());
  out[1] = static_cast<std::uint8_t>(out.size() >> 8);
  out[2] = static_cast<std::uint8_t>(value_length);
  out[3] = static_cast<std::uint8_t>(value_length >> 8);
  out[4] = static_cast<std::uint8_t>(type);
  return out;
}

inline Bytes Text(const std::u16string& text) {
  Bytes out;
  for (char16_t c : text + u'\0') {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return out;
}

// A data file with a version block of file version `ms`.`ls` between other bytes.
inline std::string VersionFile(std::uint32_t ms, std::uint32_t ls) {
  win::VS_FIXEDFILEINFO fixed{};
  fixed.dwSignature = 0xFEEF04BD;
  fixed.dwStrucVersion = 0x10000;
  fixed.dwFileVersionMS = ms;
  fixed.dwFileVersionLS = ls;
  fixed.dwProductVersionMS = 0x00070000;
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&fixed);
  Bytes value(raw, raw + sizeof(fixed));
  Bytes strings =
      Entry(u"StringFileInfo", {}, 0, 1,
            {Entry(u"040904b0", {}, 0, 1,
                   {Entry(u"CompanyName", Text(u"Sample Co"), 10, 1),
                    Entry(u"Flags", {1, 2, 3, 4}, 4, 0), Entry(u"Comments", Text(u"x"), 2, 1)})});
  Bytes vars =
      Entry(u"VarFileInfo", {}, 0, 1,
            {Entry(u"Translation", {0x07, 0x04, 0xE4, 0x04, 0x09, 0x04, 0xB0, 0x04}, 8, 0)});
  Bytes block = Entry(u"VS_VERSION_INFO", value, sizeof(fixed), 0, {strings, vars});
  std::string file = "HEADER..";
  file.append(block.begin(), block.end());
  file += "TRAILER";
  return file;
}

}  // namespace version_file

#endif  // SHARED_FILES_TESTS_VERSION_FILE_H_
