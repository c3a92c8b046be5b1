// The block-cipher interface behind every encrypted value of the system.
#ifndef SHARED_CRYPTO_ENCRYPTION_H_
#define SHARED_CRYPTO_ENCRYPTION_H_

class EncryptionKey;
class RandomGenerator;

class Encryption {
 public:
  virtual ~Encryption() = default;

  // Size of the cipher text of `plain_length` bytes; -1 for a length no cipher text can have.
  virtual int GetEncryptedSize(int plain_length) const = 0;
  virtual int GetBlockSize() const = 0;
  virtual int GetEncryptionKeySize() const = 0;
  virtual int GetDecryptionKeySize() const = 0;
  virtual bool IsSymmetric() const = 0;
  // A fresh key pair of `key_size` bytes; false for a size the cipher does not take.
  virtual bool GenerateKeys(EncryptionKey& encryption_key,
                            EncryptionKey& decryption_key,
                            int key_size,
                            const RandomGenerator& generator) const = 0;
  // Both fail (false, nothing written) on a wrong length or key; they never throw.
  virtual bool Encrypt(const unsigned char* plain,
                       int plain_length,
                       unsigned char* cipher,
                       int cipher_length,
                       const EncryptionKey& key) const = 0;
  virtual bool Decrypt(const unsigned char* cipher,
                       int cipher_length,
                       unsigned char* plain,
                       int plain_length,
                       const EncryptionKey& key) const = 0;
};

#endif  // SHARED_CRYPTO_ENCRYPTION_H_
