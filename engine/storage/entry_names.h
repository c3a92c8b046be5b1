// Which entry names may become a component of a path on this machine: names read from a saved
// catalog or received from the other machine are checked before an entry is made of them.
#ifndef ENGINE_STORAGE_ENTRY_NAMES_H_
#define ENGINE_STORAGE_ENTRY_NAMES_H_

#include <string>

// A name below a drive: not empty, "." or "..", and without '\', '/' or ':'.
bool IsSafeEntryName(const std::string& name);
// A drive ("C:") or a network root ("\\name").
bool IsSafeTopLevelEntryName(const std::string& name);
// A file list's entry (a drive or network root at the top level), without control characters.
bool IsSafeFileEntryName(const std::string& name, bool top_level);
// A value list's entry without control characters; a key or section also not empty, "." or ".."
// and without '\'. Value names may hold any other character, as the registry allows.
bool IsSafeValueEntryName(const std::string& name, bool value);

#endif  // ENGINE_STORAGE_ENTRY_NAMES_H_
