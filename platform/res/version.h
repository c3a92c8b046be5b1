// Version information of a library: the version resource, read as Win32 reads it.
#ifndef PLATFORM_RES_VERSION_H_
#define PLATFORM_RES_VERSION_H_

#include "platform/win/types.h"

namespace win {

struct VS_FIXEDFILEINFO {
  DWORD dwSignature;  // 0xFEEF04BD
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};

inline constexpr DWORD VFT_APP = 1;
inline constexpr DWORD VFT_DLL = 2;

// The buffer size GetFileVersionInfo needs, or 0: ERROR_FILE_NOT_FOUND for a missing file,
// ERROR_RESOURCE_DATA_NOT_FOUND for a file that is no library with resources,
// ERROR_RESOURCE_TYPE_NOT_FOUND for one without a version block.
DWORD GetFileVersionInfoSize(const char* file_name, DWORD* handle);
BOOL GetFileVersionInfo(const char* file_name, DWORD handle, DWORD length, void* data);
// "\" gives the VS_FIXEDFILEINFO, "\VarFileInfo\Translation" the language and code-page pairs,
// "\StringFileInfo\<lang><cp>\<name>" a text in the ANSI code page (its length in characters,
// terminator included). Names compare without regard to case. FALSE when there is no such value.
BOOL VerQueryValue(const void* block, const char* sub_block, void** buffer, UINT* length);

}  // namespace win

#endif  // PLATFORM_RES_VERSION_H_
