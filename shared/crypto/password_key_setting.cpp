#include "shared/crypto/password_key_setting.h"

#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "shared/crypto/des_encryption.h"

std::optional<EncryptionKey> PasswordKeySetting::Read() {
  win::HKEY key = nullptr;
  if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kKeyPath, 0, win::KEY_READ, &key) !=
      win::ERROR_SUCCESS) {
    return DefaultKey();
  }
  unsigned char bytes[16] = {};
  win::DWORD size = sizeof bytes;
  win::DWORD type = 0;
  const win::LONG result = win::RegQueryValueEx(key, kKeyValue, nullptr, &type, bytes, &size);
  win::RegCloseKey(key);
  if (result == win::ERROR_FILE_NOT_FOUND)
    return DefaultKey();
  if (result != win::ERROR_SUCCESS || type != win::REG_BINARY ||
      size != static_cast<win::DWORD>(DESEncryption::kKeySize)) {
    return std::nullopt;
  }
  return EncryptionKey(bytes, DESEncryption::kKeySize);
}

EncryptionKey PasswordKeySetting::DefaultKey() {
  return EncryptionKey(kDefaultKey, DESEncryption::kKeySize);
}
