// The registry calls of a DatabaseRegistryKey, made either with the system's functions or, when a
// database-access client is given, through the server. Each answers the Win32 code of the call;
// through the server a failure's code is the server's last error.
#ifndef ENGINE_STORAGE_DATABASE_REGISTRY_ROUTE_H_
#define ENGINE_STORAGE_DATABASE_REGISTRY_ROUTE_H_

#include <string>

#include "platform/win/types.h"

class DatabaseAccessClient;
class RegistryValue;

class DatabaseRegistryRoute {
 public:
  // Through the server when `client` is not null (not owned).
  explicit DatabaseRegistryRoute(DatabaseAccessClient* client) : client_(client) {}

  win::LONG OpenKey(win::HKEY parent,
                    const std::string& sub_key,
                    win::REGSAM access,
                    win::HKEY* key) const;
  win::LONG CloseKey(win::HKEY key) const;
  win::LONG QueryInfo(win::HKEY key,
                      win::DWORD* sub_keys,
                      win::DWORD* longest_sub_key,
                      win::DWORD* values,
                      win::DWORD* longest_value_name,
                      win::DWORD* longest_value_data) const;
  // `length` is the capacity of `name` in characters on the way in.
  win::LONG EnumKey(win::HKEY key, win::DWORD index, char* name, win::DWORD* length) const;
  win::LONG EnumValue(win::HKEY key, win::DWORD index, char* name, win::DWORD* length) const;
  // Without `data`, a size query: 0 and the value's size.
  win::LONG QueryValue(win::HKEY key,
                       const std::string& name,
                       win::DWORD* type,
                       win::BYTE* data,
                       win::DWORD* size) const;

  // Reads the name at `index` starting with a buffer of `length` characters, doubling it while
  // the answer is ERROR_MORE_DATA; the code of the last read.
  win::LONG ReadName(win::HKEY key,
                     bool value,
                     win::DWORD index,
                     win::DWORD length,
                     std::string* name) const;
  // Reads the named value starting with a buffer of `size` bytes (at least 1), doubling it while
  // the answer is ERROR_MORE_DATA; the code of the last read. A value of size 0 has no data block.
  win::LONG ReadValue(win::HKEY key,
                      const std::string& name,
                      win::DWORD size,
                      RegistryValue* value) const;

 private:
  // The code of a server call that answered `succeeded`.
  win::LONG ServerCode(bool succeeded) const;

  DatabaseAccessClient* client_;
};

#endif  // ENGINE_STORAGE_DATABASE_REGISTRY_ROUTE_H_
