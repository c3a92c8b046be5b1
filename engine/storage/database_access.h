// The interface of the outside database-access server, through which the engine can reach the
// registry and the files of the machine it migrates instead of calling the system itself. The
// server is an in-process COM class found by its class identifier; the methods stand in the
// order of its interface. Record buffers are one-dimensional byte arrays (VT_UI1) that the caller
// makes large enough; "ok" outputs are VARIANT_TRUE or VARIANT_FALSE, "error" outputs Win32 codes.
#ifndef ENGINE_STORAGE_DATABASE_ACCESS_H_
#define ENGINE_STORAGE_DATABASE_ACCESS_H_

#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"
#include "platform/win/registry.h"

namespace win {
struct SAFEARRAY;
}  // namespace win

inline constexpr win::CLSID kDatabaseAccessClsid =
    win::MakeGuid("1A8DF5DE-9FE8-40BD-89F6-964081957565");

struct IDatabaseAccess : win::IUnknown {
  static constexpr win::IID kIid = win::MakeGuid("B9D6E458-8B32-40F3-89E2-F85BFAFE51F2");

  virtual win::HRESULT Login2(win::BSTR oem, win::BSTR storage_path, win::VARIANT_BOOL* ok) = 0;
  virtual win::HRESULT Login4(win::BSTR user,
                              win::BSTR password,
                              win::BSTR oem,
                              win::BSTR storage_path,
                              win::VARIANT_BOOL* ok) = 0;
  virtual win::HRESULT GetCapability(win::LONG index, win::BYTE* value) = 0;
  virtual win::HRESULT GetLastError(win::DWORD* error) = 0;
  virtual win::HRESULT SetLastError(win::DWORD error) = 0;
  virtual win::HRESULT StoreInPlace(win::BSTR path, win::VARIANT_BOOL* ok) = 0;
  virtual win::HRESULT CopyFile(win::BSTR source,
                                win::BSTR destination,
                                win::BYTE fail_if_exists,
                                win::VARIANT_BOOL* ok) = 0;
  // The 320-byte find record goes into `record`; the handle is -1 on failure.
  virtual win::HRESULT FindFirstFile(win::BSTR pattern,
                                     win::SAFEARRAY* record,
                                     win::LONG_PTR* handle) = 0;
  virtual win::HRESULT FindNextFile(win::LONG_PTR handle,
                                    win::SAFEARRAY* record,
                                    win::VARIANT_BOOL* ok) = 0;
  virtual win::HRESULT FindClose(win::LONG_PTR handle, win::VARIANT_BOOL* ok) = 0;
  virtual win::HRESULT RegOpenKey(win::HKEY parent,
                                  win::BSTR sub_key,
                                  win::DWORD options,
                                  win::DWORD access,
                                  win::HKEY* key,
                                  win::DWORD* error) = 0;
  virtual win::HRESULT RegCloseKey(win::HKEY key, win::DWORD* error) = 0;
  // `size` is the capacity of `data` on the way in, the value's size on the way out.
  virtual win::HRESULT RegQueryValue(win::HKEY key,
                                     win::BSTR name,
                                     win::DWORD* type,
                                     win::SAFEARRAY* data,
                                     win::DWORD* size,
                                     win::DWORD* error) = 0;
  // `name` comes in as a buffer of `length` characters and goes out as the key's name.
  virtual win::HRESULT RegEnumKey(win::HKEY key,
                                  win::DWORD index,
                                  win::BSTR* name,
                                  win::DWORD* length,
                                  win::DWORD* time_low,
                                  win::DWORD* time_high,
                                  win::DWORD* error) = 0;
  virtual win::HRESULT RegEnumValue(win::HKEY key,
                                    win::DWORD index,
                                    win::BSTR* name,
                                    win::DWORD* length,
                                    win::DWORD* type,
                                    win::DWORD* error) = 0;
  virtual win::HRESULT RegLoadKey(win::HKEY key,
                                  win::BSTR sub_key,
                                  win::BSTR file,
                                  win::DWORD* error) = 0;
  virtual win::HRESULT RegUnLoadKey(win::HKEY key, win::BSTR sub_key, win::DWORD* error) = 0;
  virtual win::HRESULT RegQueryInfoKey(win::HKEY key,
                                       win::DWORD* sub_keys,
                                       win::DWORD* longest_sub_key,
                                       win::DWORD* values,
                                       win::DWORD* longest_value_name,
                                       win::DWORD* longest_value_data,
                                       win::DWORD* security_size,
                                       win::DWORD* time_low,
                                       win::DWORD* time_high,
                                       win::DWORD* error) = 0;
  // The texts go into `buffer` as GetPrivateProfileString writes them; `count` is its answer.
  virtual win::HRESULT GetProfileString(win::BSTR section,
                                        win::BSTR key,
                                        win::BSTR default_text,
                                        win::SAFEARRAY* buffer,
                                        win::BSTR file,
                                        win::DWORD* count) = 0;
  virtual win::HRESULT GetDriveType(win::BSTR root, win::UINT* type) = 0;
  virtual win::HRESULT ResolvePath(win::BSTR path, win::BSTR* result) = 0;
  // The 52-byte fixed version record goes into `record`.
  virtual win::HRESULT GetFileVersion(win::BSTR path,
                                      win::SAFEARRAY* record,
                                      win::VARIANT_BOOL* ok) = 0;
  virtual win::HRESULT Commit(win::VARIANT_BOOL* ok) = 0;
};

#endif  // ENGINE_STORAGE_DATABASE_ACCESS_H_
