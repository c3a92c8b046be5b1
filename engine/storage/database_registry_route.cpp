/*
 * Sends each registry call down one of two paths, chosen by whether client_ is null, and answers a
 * Win32 code from either. The system's functions return such a code themselves; server calls tell
 * only success or failure, which ServerCode turns into one. ReadName and ReadValue repeat the
 * single calls with growing buffers, so their callers need only a starting size. A key must be
 * closed by the route that opened it.
 */
#include "engine/storage/database_registry_route.h"

#include <vector>

#include "engine/storage/database_access_client.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "shared/paths/registry_value.h"

namespace {

// More than enough doublings for any name or value the registry holds; a server that keeps
// answering ERROR_MORE_DATA cannot hold the reader in a loop.
constexpr int kMaxGrowth = 24;

}  // namespace

win::LONG DatabaseRegistryRoute::ServerCode(bool succeeded) const {
  // The server call was evaluated as this method's argument, so it has finished by now. Its error
  // is fetched at once, before another call can replace it.
  return succeeded ? win::ERROR_SUCCESS
                   : static_cast<win::LONG>(client_->GetLastError().GetError());
}

win::LONG DatabaseRegistryRoute::OpenKey(win::HKEY parent,
                                         const std::string& sub_key,
                                         win::REGSAM access,
                                         win::HKEY* key) const {
  if (!client_)
    return win::RegOpenKeyEx(parent, sub_key.c_str(), 0, access, key);
  return ServerCode(client_->RegOpenKey(parent, sub_key, 0, access, key));
}

win::LONG DatabaseRegistryRoute::CloseKey(win::HKEY key) const {
  if (!client_)
    return win::RegCloseKey(key);
  return ServerCode(client_->RegCloseKey(key));
}

win::LONG DatabaseRegistryRoute::QueryInfo(win::HKEY key,
                                           win::DWORD* sub_keys,
                                           win::DWORD* longest_sub_key,
                                           win::DWORD* values,
                                           win::DWORD* longest_value_name,
                                           win::DWORD* longest_value_data) const {
  // Outputs the caller does not need may be null; GetSubKeyCount passes just the first.
  if (!client_)
    return win::RegQueryInfoKey(key, nullptr, nullptr, nullptr, sub_keys, longest_sub_key, nullptr,
                                values, longest_value_name, longest_value_data, nullptr, nullptr);
  return ServerCode(client_->RegQueryInfoKey(key, sub_keys, longest_sub_key, values,
                                             longest_value_name, longest_value_data));
}

win::LONG DatabaseRegistryRoute::EnumKey(win::HKEY key,
                                         win::DWORD index,
                                         char* name,
                                         win::DWORD* length) const {
  if (!client_)
    return win::RegEnumKeyEx(key, index, name, length, nullptr, nullptr, nullptr, nullptr);
  return ServerCode(client_->RegEnumKey(key, index, name, length));
}

win::LONG DatabaseRegistryRoute::EnumValue(win::HKEY key,
                                           win::DWORD index,
                                           char* name,
                                           win::DWORD* length) const {
  // Only the name is asked for here; type and data are fetched later by name through QueryValue.
  if (!client_)
    return win::RegEnumValue(key, index, name, length, nullptr, nullptr, nullptr, nullptr);
  return ServerCode(client_->RegEnumValue(key, index, name, length));
}

win::LONG DatabaseRegistryRoute::QueryValue(win::HKEY key,
                                            const std::string& name,
                                            win::DWORD* type,
                                            win::BYTE* data,
                                            win::DWORD* size) const {
  if (!client_)
    return win::RegQueryValueEx(key, name.c_str(), nullptr, type, data, size);
  return ServerCode(client_->RegQueryValue(key, name, type, data, size));
}

win::LONG DatabaseRegistryRoute::ReadName(win::HKEY key,
                                          bool value,
                                          win::DWORD index,
                                          win::DWORD length,
                                          std::string* name) const {
  // The buffer needs at least one character, because doubling an empty one would leave it empty.
  std::vector<char> buffer(length > 0 ? length : 1);
  win::LONG result = win::ERROR_MORE_DATA;
  // The first round uses the starting size, so 24 rounds double at most 23 times. A name of 9
  // characters met with a length of 6 fails once and then fits in 12. If the rounds run out,
  // ERROR_MORE_DATA is returned and `name` is not changed.
  for (int growth = 0; growth < kMaxGrowth && result == win::ERROR_MORE_DATA; ++growth) {
    if (growth > 0)
      buffer.assign(buffer.size() * 2, '\0');
    win::DWORD capacity = static_cast<win::DWORD>(buffer.size());
    result = value ? EnumValue(key, index, buffer.data(), &capacity)
                   : EnumKey(key, index, buffer.data(), &capacity);
  }
  if (result == win::ERROR_SUCCESS)
    *name = buffer.data();
  return result;
}

win::LONG DatabaseRegistryRoute::ReadValue(win::HKEY key,
                                           const std::string& name,
                                           win::DWORD size,
                                           RegistryValue* value) const {
  std::vector<win::BYTE> buffer(size > 0 ? size : 1);
  win::LONG result = win::ERROR_MORE_DATA;
  win::DWORD type = 0;
  win::DWORD read = 0;
  for (int growth = 0; growth < kMaxGrowth && result == win::ERROR_MORE_DATA; ++growth) {
    if (growth > 0)
      buffer.assign(buffer.size() * 2, 0);
    // The call replaces the capacity with a byte count, so it is set again each round. For a value
    // of 10 bytes and a start of 4, the sizes go 4, 8, 16 and `read` ends as 10.
    read = static_cast<win::DWORD>(buffer.size());
    result = QueryValue(key, name, &type, buffer.data(), &read);
  }
  // Only the bytes counted by the last call are passed on, not the whole buffer; on failure
  // `value` is left as it was.
  if (result == win::ERROR_SUCCESS)
    *value = RegistryValue(type, buffer.data(), read, name);
  return result;
}
