// Libraries: LoadLibrary of "X.dll" (a bare name or any Windows path) loads the host shared
// library "X.so" found at the place the name leads to; a few system libraries ("kernel32.dll"
// ...) are built in and export the calls this layer gives. Module handles stay valid names for
// their module while it is loaded; GetModuleFileName answers the Windows path of a module.
#ifndef PLATFORM_WIN_LIBRARY_H_
#define PLATFORM_WIN_LIBRARY_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win/types.h"

namespace win {

// Cast to the export's real type before calling (void (*)() converts to any function type).
using FARPROC = void (*)();

inline constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x00000001;
inline constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
inline constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;

inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_PIN = 0x00000001;
inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x00000002;
inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x00000004;

// ERROR_MOD_NOT_FOUND when nothing is found, ERROR_BAD_EXE_FORMAT when the file found is not a
// library of this system.
HMODULE LoadLibrary(const char* file_name);
HMODULE LoadLibraryEx(const char* file_name, HANDLE reserved, DWORD flags);
// ERROR_PROC_NOT_FOUND when the module has no such export (ordinals are not supported).
FARPROC GetProcAddress(HMODULE module, const char* proc_name);
BOOL FreeLibrary(HMODULE module);
// A loaded module by its file name ("X.dll" or a full path); null names the program itself.
HMODULE GetModuleHandle(const char* module_name);
// With GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, `module_name` is an address inside the module
// (the way a library finds its own handle).
BOOL GetModuleHandleEx(DWORD flags, const char* module_name, HMODULE* module);
// The module's Windows path ("...\X.dll"; the program's "...\X.exe"); null names the program.
// A short buffer gets the path cut to fit, the result `size` and ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileName(HMODULE module, char* file_name, DWORD size);

// The Windows path of the file that LoadLibrary of `file_name` (a path with a folder) would load,
// found without loading it; nothing when there is none.
std::optional<std::string> LibraryFilePath(const char* file_name);
// The name under which LoadLibrary finds the library asked for as `file_name` ("X.so" for
// "X.dll"), so that a copy of a library file keeps loading by its Windows name.
std::string LibraryFileName(std::string_view file_name);

// Adds `proc` as export `name` of the built-in system library `module` ("kernel32.dll").
void AddSystemExport(std::string_view module, std::string_view name, FARPROC proc);

// The host file of a module loaded from a shared library (empty for built-in modules), and the
// host library handle (as dlopen gives it) for resources kept in it.
std::filesystem::path HostModulePath(HMODULE module);
void* HostLibraryHandle(HMODULE module);

// The host folder this platform library was loaded from.
std::filesystem::path PlatformLibraryFolder();
// True when `file` is a host binary (ELF): a program or shared library of this system.
bool IsHostBinary(const std::filesystem::path& file);

}  // namespace win

#endif  // PLATFORM_WIN_LIBRARY_H_
