// DES in ECB mode over whole 8-byte blocks, the plain text zero-padded to a block.
#ifndef SHARED_CRYPTO_DES_ENCRYPTION_H_
#define SHARED_CRYPTO_DES_ENCRYPTION_H_

#include "shared/crypto/encryption.h"

class DesBlockCipher;

class DESEncryption : public Encryption {
 public:
  static constexpr int kBlockSize = 8;
  static constexpr int kKeySize = 8;

  // From mode 2 on, the top bit of every key byte is dropped: each big-endian half of the key is
  // shifted left by one bit before the key schedule, so the low seven bits of a byte are key bits.
  explicit DESEncryption(int mode) : mode_(mode) {}

  int GetEncryptedSize(int plain_length) const override;
  int GetBlockSize() const override { return kBlockSize; }
  int GetEncryptionKeySize() const override { return kKeySize; }
  int GetDecryptionKeySize() const override { return kKeySize; }
  bool IsSymmetric() const override { return true; }
  bool GenerateKeys(EncryptionKey& encryption_key,
                    EncryptionKey& decryption_key,
                    int key_size,
                    const RandomGenerator& generator) const override;
  bool Encrypt(const unsigned char* plain,
               int plain_length,
               unsigned char* cipher,
               int cipher_length,
               const EncryptionKey& key) const override;
  bool Decrypt(const unsigned char* cipher,
               int cipher_length,
               unsigned char* plain,
               int plain_length,
               const EncryptionKey& key) const override;

  int GetMode() const { return mode_; }

 private:
  bool IsUsable(int plain_length, int cipher_length, const EncryptionKey& key) const;
  // The block cipher keyed for this mode.
  DesBlockCipher BlockCipher(const EncryptionKey& key) const;

  int mode_;
};

#endif  // SHARED_CRYPTO_DES_ENCRYPTION_H_
