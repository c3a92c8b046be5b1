/*
 * Keeps one root path in a static string and builds the full registry paths for writing values and
 * deleting keys on it. SetCurrentUserRoot has to run before another user's results are written,
 * since until then the paths lead to HKCU. DeleteRegistryValue stands apart and ignores the root.
 */
#include "extensions/common/result_channel.h"

#include "platform/win/registry.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_value.h"

namespace extension {
namespace {

std::string& Root() {
  static std::string root = "HKCU";
  return root;
}

}  // namespace

const std::string& CurrentUserRoot() {
  return Root();
}

void SetCurrentUserRoot(const char* root_path) {
  if (!root_path)
    return;
  RegistryKey key{std::string(root_path)};
  // Opening the key is only a test: a root that fails is stored as empty text, which
  // WriteRegistryValue and DeleteRegistryKey check first.
  Root() = key.Open(win::KEY_ENUMERATE_SUB_KEYS) ? root_path : "";
}

bool WriteRegistryValue(const std::string& key, const std::string& name, const std::string& text) {
  if (Root().empty())
    return false;
  RegistryKey target(Root() + "\\" + key);
  return target.Create(0, RegistryKey::kFullAccess) &&
         target.SetValue(RegistryValue(text, name, win::REG_SZ));
}

void DeleteRegistryKey(const std::string& key, const std::string& sub_key) {
  // Without a sub_key there is no key below the parent to name, so nothing is opened.
  if (Root().empty() || sub_key.empty())
    return;
  RegistryKey parent(Root() + "\\" + key);
  if (parent.Open(RegistryKey::kFullAccess))
    parent.DeleteSubKey(sub_key);
}

void DeleteRegistryValue(const std::string& key, const std::string& name) {
  RegistryKey target(RegistryKey(win::HKEY_CURRENT_USER), key);
  if (target.Open(win::KEY_SET_VALUE))
    target.DeleteValue(name);
}

std::string ResultKey(const std::string& sub_key) {
  return std::string(kResultKey) + "\\" + sub_key;
}

bool WriteResult(const std::string& sub_key, const std::string& name, const std::string& text) {
  return WriteRegistryValue(ResultKey(sub_key), name, text);
}

void DeleteResult(const std::string& sub_key) {
  DeleteRegistryKey(kResultKey, sub_key);
}

}  // namespace extension
