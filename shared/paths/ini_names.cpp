#include "shared/paths/ini_names.h"

#include <cstring>

#include "platform/win/profile.h"

namespace {

// Lists longer than this are not INI files a program keeps.
constexpr int kMaxListSize = 64 * 1024 * 1024;

}  // namespace

IniNameBuffer ReadIniNames(const char* section, const std::string& file) {
  int size = 256;
  for (;;) {
    IniNameBuffer names(new CharBuffer(size + 2));
    win::DWORD length = win::GetPrivateProfileString(section, nullptr, "", names->GetData(),
                                                     static_cast<win::DWORD>(size), file.c_str());
    if (static_cast<int>(length) < size - 2 || size >= kMaxListSize)
      return names;
    size *= 2;
  }
}

std::string IniNameAt(const IniNameBuffer& names, int* position) {
  if (!names || *position < 0 || *position >= names->GetSize())
    return std::string();
  const char* start = names->GetData() + *position;
  std::size_t length = strnlen(start, static_cast<std::size_t>(names->GetSize() - *position));
  *position += static_cast<int>(length) + 1;
  return std::string(start, length);
}
