// The security descriptors of files and folders, kept with the other metadata the machine keeps
// of each entry. An entry nobody gave one has the default (see object_security.h). Reading needs
// READ_CONTROL, changing needs WRITE_DAC or WRITE_OWNER as the parts changed ask; opening a file
// or folder (CreateFile) is checked against its DACL with the access asked for, and creating a
// file against its folder's DACL with FILE_ADD_FILE.
#ifndef PLATFORM_WIN_FILE_SECURITY_H_
#define PLATFORM_WIN_FILE_SECURITY_H_

#include "platform/win/security_descriptor.h"
#include "platform/win/types.h"

namespace win {

// On a folder: creating a file in it.
inline constexpr DWORD FILE_ADD_FILE = 0x0002;

// A self-relative descriptor of the parts `information` names; `*needed` is its size, and
// ERROR_INSUFFICIENT_BUFFER tells that it did not fit in `length` bytes.
BOOL GetFileSecurity(const char* file_name,
                     SECURITY_INFORMATION information,
                     PSECURITY_DESCRIPTOR descriptor,
                     DWORD length,
                     DWORD* needed);
BOOL SetFileSecurity(const char* file_name,
                     SECURITY_INFORMATION information,
                     PSECURITY_DESCRIPTOR descriptor);

}  // namespace win

#endif  // PLATFORM_WIN_FILE_SECURITY_H_
