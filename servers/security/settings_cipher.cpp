#include "servers/security/settings_cipher.h"

#include <cstdio>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "shared/crypto/des_encryption.h"
#include "shared/crypto/encrypted_data.h"
#include "shared/crypto/random_generator.h"

namespace {

constexpr int kDesMode = 2;
constexpr std::size_t kPrefixLength = 16;
// One letter per nibble value.
constexpr char kAlphabet[] = "KYVSECURITAMPLDH";

int NibbleOf(char letter) {
  for (int value = 0; value < 16; ++value) {
    if (kAlphabet[value] == letter)
      return value;
  }
  return 0;
}

}  // namespace

std::optional<SettingsCipher> SettingsCipher::FromSetting() {
  win::HKEY key = nullptr;
  if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kKeyPath, 0, win::KEY_READ, &key) !=
      win::ERROR_SUCCESS) {
    return SettingsCipher(DefaultKey());
  }
  unsigned char bytes[16] = {};
  win::DWORD size = sizeof bytes;
  win::DWORD type = 0;
  const win::LONG result = win::RegQueryValueEx(key, kKeyValue, nullptr, &type, bytes, &size);
  win::RegCloseKey(key);
  if (result == win::ERROR_FILE_NOT_FOUND)
    return SettingsCipher(DefaultKey());
  if (result != win::ERROR_SUCCESS || type != win::REG_BINARY ||
      size != static_cast<win::DWORD>(DESEncryption::kKeySize)) {
    return std::nullopt;
  }
  return SettingsCipher(EncryptionKey(bytes, DESEncryption::kKeySize));
}

EncryptionKey SettingsCipher::DefaultKey() {
  EncryptionKey encryption_key;
  EncryptionKey decryption_key;
  DESEncryption(kDesMode).GenerateKeys(encryption_key, decryption_key, DESEncryption::kKeySize,
                                       RandomGenerator(kDefaultSeed));
  return encryption_key;
}

std::string SettingsCipher::Encipher(std::string_view text) const {
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "%f", static_cast<double>(text.size()));
  std::string value(prefix);
  if (value.size() < kPrefixLength)
    value.append(kPrefixLength - value.size(), '0');
  if (text.empty())
    return value;
  const EncryptedString cipher(text, DESEncryption(kDesMode), key_);
  const unsigned char* bytes = cipher.GetCipherData();
  for (int i = 0; i < cipher.GetCipherLength(); ++i) {
    value += kAlphabet[bytes[i] >> 4];
    value += kAlphabet[bytes[i] & 0xF];
  }
  return value;
}

std::string SettingsCipher::Decipher(std::string_view value) const {
  if (value.size() <= kPrefixLength)
    return std::string();
  const std::string_view letters = value.substr(kPrefixLength);
  std::vector<unsigned char> bytes;
  for (std::size_t i = 0; i + 1 < letters.size(); i += 2)
    bytes.push_back(
        static_cast<unsigned char>(NibbleOf(letters[i]) << 4 | NibbleOf(letters[i + 1])));
  if (bytes.empty())
    return std::string();
  const int length = static_cast<int>(bytes.size());
  return EncryptedString(length, bytes.data(), length).Decrypt(DESEncryption(kDesMode), key_);
}
