// The 8-byte key under which the engine and its clients encrypt the passwords that travel in
// requests. Both sides must use the same bytes, so both read them from this one machine setting.
#ifndef SHARED_CRYPTO_PASSWORD_KEY_SETTING_H_
#define SHARED_CRYPTO_PASSWORD_KEY_SETTING_H_

#include <optional>

#include "shared/crypto/encryption_key.h"

class PasswordKeySetting {
 public:
  // A REG_BINARY value of 8 bytes under the engine's settings key of HKEY_LOCAL_MACHINE.
  static constexpr char kKeyPath[] = "SOFTWARE\\Talvora Systems\\KYV Engine\\4.0\\Settings";
  static constexpr char kKeyValue[] = "PasswordKey";
  static constexpr unsigned char kDefaultKey[8] = {0x3c, 0x5e, 0x07, 0xa9, 0xf1, 0xb2, 0x4d, 0x68};

  // The machine's key; the default key when the value is missing; none when the value is there
  // but is not an 8-byte key (a damaged setting is not silently replaced by the default).
  static std::optional<EncryptionKey> Read();
  static EncryptionKey DefaultKey();
};

#endif  // SHARED_CRYPTO_PASSWORD_KEY_SETTING_H_
