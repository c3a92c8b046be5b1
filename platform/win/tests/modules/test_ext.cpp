// An extension library with plain exports, loaded by the library tests and, as a script
// extension, by the shell access tests: SetCurrentUserKey keeps the text of the key that stands
// for the current user, and StoreText hands its argument back as the value "Text" of that key's
// "Software\ExtensionTest", as script extensions return their results.
#include <cstring>
#include <string>

#include "platform/win/error.h"
#include "platform/win/registry.h"

#define TEST_EXT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string& UserKey() {
  static std::string key;
  return key;
}

// The root key a key text starts with, and the rest of the text.
win::HKEY SplitRoot(const std::string& text, std::string* rest) {
  const std::size_t separator = text.find('\\');
  const std::string root = text.substr(0, separator);
  *rest = separator == std::string::npos ? std::string() : text.substr(separator + 1);
  if (root == "HKEY_CURRENT_USER" || root == "HKCU")
    return win::HKEY_CURRENT_USER;
  if (root == "HKEY_USERS" || root == "HKU")
    return win::HKEY_USERS;
  return nullptr;
}

}  // namespace

TEST_EXT_EXPORT int TextLength(const char* text) {
  return text ? static_cast<int>(std::strlen(text)) : -1;
}

TEST_EXT_EXPORT int SetCurrentUserKey(const char* key) {
  UserKey() = key ? key : "";
  return 1;
}

TEST_EXT_EXPORT int StoreText(const char* text) {
  std::string path;
  const win::HKEY root = SplitRoot(UserKey(), &path);
  path += path.empty() ? "Software\\ExtensionTest" : "\\Software\\ExtensionTest";
  win::HKEY key = nullptr;
  if (!root || win::RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr,
                                   &key, nullptr) != win::ERROR_SUCCESS)
    return 0;
  const std::string value = text ? text : "";
  const bool written =
      win::RegSetValueEx(key, "Text", 0, win::REG_SZ,
                         reinterpret_cast<const win::BYTE*>(value.c_str()),
                         static_cast<win::DWORD>(value.size() + 1)) == win::ERROR_SUCCESS;
  win::RegCloseKey(key);
  return written ? 1 : 0;
}
