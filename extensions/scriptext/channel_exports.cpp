// The result channel's exports: the engine sets the root before every call; other libraries'
// code may write and clear results through the same root.
#include "extensions/common/result_channel.h"
#include "extensions/common/script_export.h"

KYV_SCRIPT_EXPORT int SetCurrentUserKey(const char* root_path) {
  extension::SetCurrentUserRoot(root_path);
  return 0;
}

KYV_SCRIPT_EXPORT void WriteRegistryValue(const char* key, const char* name, const char* text) {
  if (key && name && text)
    extension::WriteRegistryValue(key, name, text);
}

KYV_SCRIPT_EXPORT void DeleteRegistryKey(const char* key, const char* sub_key) {
  if (key && sub_key)
    extension::DeleteRegistryKey(key, sub_key);
}
