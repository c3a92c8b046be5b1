// The registry channel through which an extension library's script functions hand their answers
// to the migration script: string values below the root key of the user being migrated. Each
// library holds its own root; the engine sets it before every call.
#ifndef EXTENSIONS_COMMON_RESULT_CHANNEL_H_
#define EXTENSIONS_COMMON_RESULT_CHANNEL_H_

#include <string>

namespace extension {

// The key below the root under which the script functions keep their sub-keys.
inline constexpr char kResultKey[] = "Software\\Talvora Systems\\Varnell Tan\\KYVScriptExtension";

// "HKCU" until a root is set; empty after a root that did not open, and then nothing is written
// or deleted (rather than acting on the calling user's own key).
const std::string& CurrentUserRoot();
// A null text changes nothing.
void SetCurrentUserRoot(const char* root_path);

// `key` is relative to the root; the key is created when missing. False when nothing was written.
bool WriteRegistryValue(const std::string& key, const std::string& name, const std::string& text);
// Deletes `sub_key` of `key` with everything below it; nothing when `key` does not open.
void DeleteRegistryKey(const std::string& key, const std::string& sub_key);
// Deletes a value of a key below the calling user's own HKEY_CURRENT_USER.
void DeleteRegistryValue(const std::string& key, const std::string& name);

// The same below the result key: "<kResultKey>\<sub_key>".
std::string ResultKey(const std::string& sub_key);
bool WriteResult(const std::string& sub_key, const std::string& name, const std::string& text);
void DeleteResult(const std::string& sub_key);

}  // namespace extension

#endif  // EXTENSIONS_COMMON_RESULT_CHANNEL_H_
