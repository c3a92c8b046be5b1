// The setup library's INF calls over InfText: open a file, find lines by section and key, read
// a line's text and fields, and the directory ids its install sections name.
#ifndef PLATFORM_WIN_SETUP_INF_H_
#define PLATFORM_WIN_SETUP_INF_H_

#include <optional>
#include <string>

#include "platform/win/types.h"

namespace win {

class InfText;

using HINF = void*;

inline constexpr DWORD INF_STYLE_OLDNT = 1;
inline constexpr DWORD INF_STYLE_WIN4 = 2;

inline constexpr DWORD ERROR_SECTION_NOT_FOUND = 0xE0000101;
inline constexpr DWORD ERROR_LINE_NOT_FOUND = 0xE0000102;

// Standard directory ids; ids from DIRID_USER on are the caller's (SetupSetDirectoryId).
inline constexpr DWORD DIRID_ABSOLUTE = 0xFFFFFFFF;
inline constexpr DWORD DIRID_WINDOWS = 10;
inline constexpr DWORD DIRID_SYSTEM = 11;
inline constexpr DWORD DIRID_DRIVERS = 12;
inline constexpr DWORD DIRID_INF = 17;
inline constexpr DWORD DIRID_BOOT = 30;
inline constexpr DWORD DIRID_USER = 0x8000;

// A position in an open INF: the section and the line within it.
struct INFCONTEXT {
  HINF Inf;
  HINF CurrentInf;
  UINT Section;
  UINT Line;
};

// INVALID_HANDLE_VALUE with the last error set when the file cannot be read.
HINF SetupOpenInfFile(const char* file_name, const char* inf_class, DWORD style, UINT* error_line);
void SetupCloseInfFile(HINF inf);

// The first line of `section`, or the first whose key is `key` (case-insensitive) when given.
BOOL SetupFindFirstLine(HINF inf, const char* section, const char* key, INFCONTEXT* context);
BOOL SetupFindNextLine(const INFCONTEXT* context_in, INFCONTEXT* context_out);
BOOL SetupFindNextMatchLine(const INFCONTEXT* context_in, const char* key, INFCONTEXT* context_out);

// The line's fields joined by commas. With a context the line is the context's; without, the
// first line of `section` with `key`.
BOOL SetupGetLineText(const INFCONTEXT* context,
                      HINF inf,
                      const char* section,
                      const char* key,
                      char* buffer,
                      DWORD size,
                      DWORD* required_size);
// Field 0 is the key (empty on a line without one); fields from 1 are the values.
BOOL SetupGetStringField(const INFCONTEXT* context,
                         DWORD index,
                         char* buffer,
                         DWORD size,
                         DWORD* required_size);
DWORD SetupGetFieldCount(const INFCONTEXT* context);

// Assigns `path` to a caller's directory id (from DIRID_USER on) of the open INF.
BOOL SetupSetDirectoryId(HINF inf, DWORD id, const char* path);

namespace setup_internal {
const InfText* TextOf(HINF inf);
// The folder a directory id stands for on this INF; nothing for an unknown id.
std::optional<std::string> DirectoryPath(HINF inf, DWORD id);
}  // namespace setup_internal

}  // namespace win

#endif  // PLATFORM_WIN_SETUP_INF_H_
