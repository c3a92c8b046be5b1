// Resources of a module by type and name, as Win32 finds them: names and types are numbers
// (MAKEINTRESOURCE) or texts (compared without regard to case; "#123" is the number 123).
#ifndef PLATFORM_RES_RESOURCE_H_
#define PLATFORM_RES_RESOURCE_H_

#include <optional>
#include <string>

#include "platform/win/types.h"

namespace win {

inline const char* MAKEINTRESOURCE(WORD id) {
  return reinterpret_cast<const char*>(static_cast<ULONG_PTR>(id));
}
inline bool IS_INTRESOURCE(const char* name) {
  return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0;
}

inline const char* const RT_CURSOR = MAKEINTRESOURCE(1);
inline const char* const RT_BITMAP = MAKEINTRESOURCE(2);
inline const char* const RT_ICON = MAKEINTRESOURCE(3);
inline const char* const RT_MENU = MAKEINTRESOURCE(4);
inline const char* const RT_DIALOG = MAKEINTRESOURCE(5);
inline const char* const RT_STRING = MAKEINTRESOURCE(6);
inline const char* const RT_ACCELERATOR = MAKEINTRESOURCE(9);
inline const char* const RT_RCDATA = MAKEINTRESOURCE(10);
inline const char* const RT_GROUP_CURSOR = MAKEINTRESOURCE(12);
inline const char* const RT_GROUP_ICON = MAKEINTRESOURCE(14);
inline const char* const RT_VERSION = MAKEINTRESOURCE(16);
inline const char* const RT_HTML = MAKEINTRESOURCE(23);

// A null module is the program. Fails with ERROR_RESOURCE_DATA_NOT_FOUND for a module without
// resources, ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_RESOURCE_NAME_NOT_FOUND, or
// ERROR_INVALID_HANDLE for a module that is not loaded.
HRSRC FindResource(HMODULE module, const char* name, const char* type);
HRSRC FindResourceEx(HMODULE module, const char* type, const char* name, WORD language);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
void* LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);

// The bytes of a resource (a registration script, a TEXT resource ...), or nothing with the last
// error of FindResource.
std::optional<std::string> LoadResourceBytes(HMODULE module, const char* name, const char* type);

// Copies string `id` in the ANSI code page, cut to `buffer_size` - 1 characters and terminated;
// returns the characters copied, 0 when there is no such string (a character the code page
// cannot hold becomes '?').
int LoadString(HINSTANCE instance, UINT id, char* buffer, int buffer_size);
// The whole string, or nothing when there is no such string.
std::optional<std::string> LoadStringText(HINSTANCE instance, UINT id);

}  // namespace win

#endif  // PLATFORM_RES_RESOURCE_H_
