// Win32 registry calls on the machine root's hives. Texts are in the ANSI code page; results are
// Win32 error numbers (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_MORE_DATA ...).
#ifndef PLATFORM_WIN_REGISTRY_H_
#define PLATFORM_WIN_REGISTRY_H_

#include "platform/win/security_descriptor.h"
#include "platform/win/types.h"

namespace win {

// Predefined handles, usable without opening. A reinterpret_cast is not allowed in a constant
// expression, hence inline const and not constexpr. Going through the unsigned ULONG_PTR avoids
// sign extension on 64-bit hosts, which would put the values outside the range registry.cpp tests
// for.
inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002));
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000003));
// RegQueryValueEx answers this handle with freshly made performance data instead of a hive's
// value, and just on an NT machine.
inline HKEY const HKEY_PERFORMANCE_DATA =
    reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000004));
inline HKEY const HKEY_CURRENT_CONFIG = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000005));
inline HKEY const HKEY_DYN_DATA = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000006));

// Value types.
inline constexpr DWORD REG_NONE = 0;
// REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ data are converted between the ANSI code page and UTF-16;
// the lengths callers give and receive count ANSI bytes.
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
// The same number as REG_DWORD, so the two cannot be separate cases of one switch.
inline constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
// Bytes are handed over in the order they were set; nothing is swapped.
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_LINK = 6;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_RESOURCE_LIST = 8;
inline constexpr DWORD REG_FULL_RESOURCE_DESCRIPTOR = 9;
inline constexpr DWORD REG_RESOURCE_REQUIREMENTS_LIST = 10;
inline constexpr DWORD REG_QWORD = 11;

// Access rights.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
// READ_CONTROL (0x20000) with query value, enumerate subkeys and notify: 0x1 + 0x8 + 0x10 = 0x19.
inline constexpr REGSAM KEY_READ = 0x20019;
// READ_CONTROL with set value and create subkey: 0x2 + 0x4 = 0x6.
inline constexpr REGSAM KEY_WRITE = 0x20006;
// The same bits as KEY_READ, so an access check cannot tell them apart.
inline constexpr REGSAM KEY_EXECUTE = 0x20019;
// The standard rights DELETE, READ_CONTROL, WRITE_DAC and WRITE_OWNER (0xF0000) with the six key
// rights above (0x3F).
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Options and dispositions of RegCreateKeyEx.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_OPTION_VOLATILE = 1;
inline constexpr DWORD REG_OPTION_BACKUP_RESTORE = 4;
// Reported through `disposition`, which may be null.
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

LONG RegOpenKeyEx(HKEY key, const char* sub_key, DWORD options, REGSAM desired, HKEY* result);
// Asks for KEY_ALL_ACCESS, so a key whose descriptor grants less is refused; RegOpenKeyEx can ask
// for less.
LONG RegOpenKey(HKEY key, const char* sub_key, HKEY* result);
LONG RegCreateKeyEx(HKEY key,
                    const char* sub_key,
                    DWORD reserved,
                    const char* class_name,
                    DWORD options,
                    REGSAM desired,
                    const SECURITY_ATTRIBUTES* security,
                    HKEY* result,
                    DWORD* disposition);
LONG RegCreateKey(HKEY key, const char* sub_key, HKEY* result);
LONG RegCloseKey(HKEY key);
LONG RegQueryInfoKey(HKEY key,
                     char* class_name,
                     DWORD* class_length,
                     DWORD* reserved,
                     DWORD* sub_keys,
                     DWORD* max_sub_key_length,
                     DWORD* max_class_length,
                     DWORD* values,
                     DWORD* max_value_name_length,
                     DWORD* max_value_length,
                     DWORD* security_descriptor_length,
                     FILETIME* last_write_time);
// `*name_length` counts the terminator on entry but not on success, so set it again before asking
// for the next index.
LONG RegEnumKeyEx(HKEY key,
                  DWORD index,
                  char* name,
                  DWORD* name_length,
                  DWORD* reserved,
                  char* class_name,
                  DWORD* class_length,
                  FILETIME* last_write_time);
LONG RegEnumKey(HKEY key, DWORD index, char* name, DWORD name_length);
LONG RegEnumValue(HKEY key,
                  DWORD index,
                  char* name,
                  DWORD* name_length,
                  DWORD* reserved,
                  DWORD* type,
                  BYTE* data,
                  DWORD* data_length);
// With `data` null, `*data_length` receives the size needed.
LONG RegQueryValueEx(HKEY key,
                     const char* value_name,
                     DWORD* reserved,
                     DWORD* type,
                     BYTE* data,
                     DWORD* data_length);
LONG RegQueryValue(HKEY key, const char* sub_key, char* data, LONG* data_length);
// For text types `data_length` should count the terminator, as none is added.
LONG RegSetValueEx(HKEY key,
                   const char* value_name,
                   DWORD reserved,
                   DWORD type,
                   const BYTE* data,
                   DWORD data_length);
LONG RegSetValue(HKEY key, const char* sub_key, DWORD type, const char* data, DWORD data_length);
LONG RegDeleteValue(HKEY key, const char* value_name);
LONG RegDeleteKey(HKEY key, const char* sub_key);
LONG RegFlushKey(HKEY key);
// Hive files are named by Windows paths on the machine.
LONG RegLoadKey(HKEY key, const char* sub_key, const char* file);
// Close the handles on keys in the hive first, or the call fails with ERROR_ACCESS_DENIED.
LONG RegUnLoadKey(HKEY key, const char* sub_key);
LONG RegSaveKey(HKEY key, const char* file, const SECURITY_ATTRIBUTES* security);

// A key's security descriptor (kept beside the hives: key_security_store.h). Opening, creating
// and deleting keys are checked against it. Reading needs a handle with READ_CONTROL, changing
// one with WRITE_DAC or WRITE_OWNER as the parts changed ask.
LONG RegGetKeySecurity(HKEY key,
                       SECURITY_INFORMATION information,
                       PSECURITY_DESCRIPTOR descriptor,
                       DWORD* size);
LONG RegSetKeySecurity(HKEY key, SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor);

}  // namespace win

#endif  // PLATFORM_WIN_REGISTRY_H_
