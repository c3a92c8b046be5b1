/*
 * Tests single names, not whole paths, by their characters alone and without looking at the disk.
 * The file and value checks add the control-character test to the rules for components.
 */
#include "engine/storage/entry_names.h"

#include <algorithm>

namespace {

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool HasControlCharacters(const std::string& name) {
  // Without the cast, a byte such as 0xE9 would be negative where char is signed and be refused as
  // a control character.
  return std::any_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

}  // namespace

bool IsSafeEntryName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("\\/:") == std::string::npos;
}

bool IsSafeTopLevelEntryName(const std::string& name) {
  if (name.size() == 2 && IsLetter(name[0]) && name[1] == ':')
    return true;
  // "\\server" passes because "server" does; "\\server\share" fails on its inner backslash.
  return name.size() > 2 && name.starts_with("\\\\") && IsSafeEntryName(name.substr(2));
}

bool IsSafeFileEntryName(const std::string& name, bool top_level) {
  return !HasControlCharacters(name) &&
         (top_level ? IsSafeTopLevelEntryName(name) : IsSafeEntryName(name));
}

bool IsSafeValueEntryName(const std::string& name, bool value) {
  if (HasControlCharacters(name))
    return false;
  // A value name may be empty, as the registry's default value is.
  return value ||
         (!name.empty() && name != "." && name != ".." && name.find('\\') == std::string::npos);
}
