// DES whose real key is one of a private table of keys, named by the 8-byte key handed in; the
// key that travels beside the data therefore reveals nothing without the table.
#ifndef SHARED_CRYPTO_TABLE_ENCRYPTION_H_
#define SHARED_CRYPTO_TABLE_ENCRYPTION_H_

#include "shared/crypto/des_encryption.h"

class TableEncryption : public Encryption {
 public:
  TableEncryption() : des_(2) {}

  int GetEncryptedSize(int plain_length) const override {
    return des_.GetEncryptedSize(plain_length);
  }
  int GetBlockSize() const override { return DESEncryption::kBlockSize; }
  int GetEncryptionKeySize() const override { return DESEncryption::kKeySize; }
  int GetDecryptionKeySize() const override { return DESEncryption::kKeySize; }
  bool IsSymmetric() const override { return false; }
  // The encryption key is 8 random bytes; the decryption key is the private key they stand for.
  bool GenerateKeys(EncryptionKey& encryption_key,
                    EncryptionKey& decryption_key,
                    int key_size,
                    const RandomGenerator& generator) const override;
  // Both take the 8-byte key that stands for a private key, not the private key itself.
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

  // The private key that `key` stands for; no key unless `key` has 8 bytes.
  static EncryptionKey GetPrivateKey(const EncryptionKey& key);

 private:
  DESEncryption des_;
};

#endif  // SHARED_CRYPTO_TABLE_ENCRYPTION_H_
