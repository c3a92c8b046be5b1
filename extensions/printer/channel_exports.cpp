// The result channel's exports: the engine sets the root before every call; the outcome is
// written through the library's own text references.
#include <string>

#include "extensions/common/result_channel.h"
#include "extensions/common/script_export.h"

KYV_SCRIPT_EXPORT int SetCurrentUserKey(const char* root_path) {
  extension::SetCurrentUserRoot(root_path);
  return 0;
}

KYV_SCRIPT_EXPORT bool WriteRegistryValue(const std::string& key,
                                          const std::string& name,
                                          const std::string& text) {
  return extension::WriteRegistryValue(key, name, text);
}
