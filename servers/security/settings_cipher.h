// The enciphered form of every value of the security settings file: the plain length formatted
// "%f" and padded with '0' to 16 characters, then each DES cipher byte as two letters.
#ifndef SERVERS_SECURITY_SETTINGS_CIPHER_H_
#define SERVERS_SECURITY_SETTINGS_CIPHER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shared/crypto/encryption_key.h"

class SettingsCipher {
 public:
  // Where the key lives: this value (REG_BINARY, 8 bytes) of HKEY_LOCAL_MACHINE. Without it the
  // key is the one the key generation makes from the built-in seed.
  static constexpr char kKeyPath[] = "SOFTWARE\\Talvora Systems\\KYVSecurity";
  static constexpr char kKeyValue[] = "SettingsKey";
  static constexpr std::uint32_t kDefaultSeed = 0x4B595653;

  // The key of the machine's setting; none when the value is there but is no 8-byte key.
  static std::optional<SettingsCipher> FromSetting();
  explicit SettingsCipher(const EncryptionKey& key) : key_(key) {}
  static EncryptionKey DefaultKey();

  std::string Encipher(std::string_view text) const;
  // Text up to the first zero byte; a value of 16 characters or fewer reads as the empty text.
  std::string Decipher(std::string_view value) const;

 private:
  EncryptionKey key_;
};

#endif  // SERVERS_SECURITY_SETTINGS_CIPHER_H_
