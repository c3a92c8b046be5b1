// The result channel's exports: the engine sets the root before every call; the others take
// the library's own text references.
#include <string>

#include "extensions/common/result_channel.h"
#include "extensions/common/script_export.h"

KYV_SCRIPT_EXPORT int SetCurrentUserKey(const char* root_path) {
  extension::SetCurrentUserRoot(root_path);
  return 0;
}

KYV_SCRIPT_EXPORT void WriteRegistryValue(const std::string& key,
                                          const std::string& name,
                                          const std::string& text) {
  extension::WriteRegistryValue(key, name, text);
}

KYV_SCRIPT_EXPORT void DeleteRegistryKey(const std::string& key, const std::string& sub_key) {
  extension::DeleteRegistryKey(key, sub_key);
}

KYV_SCRIPT_EXPORT void DeleteRegistryValue(const std::string& key, const std::string& name) {
  extension::DeleteRegistryValue(key, name);
}
