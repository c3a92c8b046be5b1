// What both shortcut objects share: texts handed out through caller buffers and task memory,
// and whole-file reading and writing through the file calls.
#ifndef PLATFORM_SHELL_LINK_SUPPORT_H_
#define PLATFORM_SHELL_LINK_SUPPORT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

namespace win {

struct ITEMIDLIST;

// The items of an ID list, each without its 2-byte size; nothing when an item's size is below 2.
std::optional<std::vector<std::vector<std::uint8_t>>> ReadIDList(const ITEMIDLIST* id_list);
// The ID list of `items` in task memory; null when memory runs out.
ITEMIDLIST* TaskMemoryIDList(const std::vector<std::vector<std::uint8_t>>& items);

// Copies `text` into `buffer` of `size` characters, cut to fit with its terminator.
HRESULT CopyText(const std::string& text, char* buffer, int size);
// The ANSI text of a file name given in UTF-16; nothing when it has no ANSI form.
std::optional<std::string> AnsiFileName(LPCOLESTR name);
// A copy of `text` in task memory in UTF-16.
LPOLESTR TaskMemoryWideText(const std::string& text);

// IPersistFile::Save's file: `file_name` when given, else `current`; E_INVALIDARG when neither
// names one.
HRESULT ChooseSaveFile(LPCOLESTR file_name, const std::string& current, std::string* name);
// IPersistFile::GetCurFile's answer for the object's `current` file.
HRESULT CurrentFileText(const std::string& current, LPOLESTR* file_name);

// The bytes of a file, opened with the access and sharing of the IPersistFile::Load storage mode
// `mode`; a failed HRESULT from the last error when it cannot be read.
HRESULT ReadWholeFile(const std::string& path, DWORD mode, std::vector<std::uint8_t>& bytes);
HRESULT WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace win

#endif  // PLATFORM_SHELL_LINK_SUPPORT_H_
