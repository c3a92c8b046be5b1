#include "shared/crypto/des_encryption.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "shared/crypto/des_block_cipher.h"
#include "shared/crypto/encryption_key.h"

int DESEncryption::GetEncryptedSize(int plain_length) const {
  if (plain_length < 0 || plain_length > INT_MAX - (kBlockSize - 1))
    return -1;
  return (plain_length + kBlockSize - 1) / kBlockSize * kBlockSize;
}

bool DESEncryption::GenerateKeys(EncryptionKey& encryption_key,
                                 EncryptionKey& decryption_key,
                                 int key_size,
                                 const RandomGenerator& generator) const {
  if (key_size != kKeySize)
    return false;
  encryption_key.Generate(generator, kKeySize);
  decryption_key = encryption_key;
  return true;
}

bool DESEncryption::IsUsable(int plain_length, int cipher_length, const EncryptionKey& key) const {
  const int expected = GetEncryptedSize(plain_length);
  return expected >= 0 && cipher_length == expected && key.GetLength() == kKeySize;
}

DesBlockCipher DESEncryption::BlockCipher(const EncryptionKey& key) const {
  unsigned char schedule_key[kKeySize];
  std::memcpy(schedule_key, key.GetData(), kKeySize);
  if (mode_ >= 2) {
    for (int half = 0; half < kKeySize; half += 4) {
      unsigned char* bytes = schedule_key + half;
      for (int i = 0; i < 3; ++i)
        bytes[i] = static_cast<unsigned char>((bytes[i] << 1) | (bytes[i + 1] >> 7));
      bytes[3] = static_cast<unsigned char>(bytes[3] << 1);
    }
  }
  return DesBlockCipher(schedule_key);
}

bool DESEncryption::Encrypt(const unsigned char* plain,
                            int plain_length,
                            unsigned char* cipher,
                            int cipher_length,
                            const EncryptionKey& key) const {
  if (!IsUsable(plain_length, cipher_length, key))
    return false;
  if (cipher_length == 0)
    return true;
  if (!plain || !cipher)
    return false;
  const DesBlockCipher des = BlockCipher(key);
  std::memmove(cipher, plain, plain_length);
  std::fill(cipher + plain_length, cipher + cipher_length, 0);
  for (int offset = 0; offset < cipher_length; offset += kBlockSize)
    des.EncryptBlock(cipher + offset);
  return true;
}

bool DESEncryption::Decrypt(const unsigned char* cipher,
                            int cipher_length,
                            unsigned char* plain,
                            int plain_length,
                            const EncryptionKey& key) const {
  if (!IsUsable(plain_length, cipher_length, key))
    return false;
  if (plain_length == 0)
    return true;
  if (!plain || !cipher)
    return false;
  const DesBlockCipher des = BlockCipher(key);
  std::vector<unsigned char> blocks(cipher, cipher + cipher_length);
  for (int offset = 0; offset < cipher_length; offset += kBlockSize)
    des.DecryptBlock(blocks.data() + offset);
  std::copy_n(blocks.begin(), plain_length, plain);
  return true;
}
