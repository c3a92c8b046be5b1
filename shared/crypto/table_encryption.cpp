#include "shared/crypto/table_encryption.h"

#include "shared/crypto/encryption_key.h"
#include "shared/crypto/table_encryption_keys.h"

EncryptionKey TableEncryption::GetPrivateKey(const EncryptionKey& key) {
  if (key.GetLength() != kTableEncryptionKeySize)
    return EncryptionKey();
  const int index = TableEncryptionKeyIndex(key.GetData());
  return EncryptionKey(TableEncryptionPrivateKey(index), kTableEncryptionKeySize);
}

bool TableEncryption::GenerateKeys(EncryptionKey& encryption_key,
                                   EncryptionKey& decryption_key,
                                   int key_size,
                                   const RandomGenerator& generator) const {
  if (key_size != DESEncryption::kKeySize)
    return false;
  encryption_key.Generate(generator, key_size);
  decryption_key = GetPrivateKey(encryption_key);
  return true;
}

bool TableEncryption::Encrypt(const unsigned char* plain,
                              int plain_length,
                              unsigned char* cipher,
                              int cipher_length,
                              const EncryptionKey& key) const {
  const EncryptionKey private_key = GetPrivateKey(key);
  return private_key.IsValid() &&
         des_.Encrypt(plain, plain_length, cipher, cipher_length, private_key);
}

bool TableEncryption::Decrypt(const unsigned char* cipher,
                              int cipher_length,
                              unsigned char* plain,
                              int plain_length,
                              const EncryptionKey& key) const {
  const EncryptionKey private_key = GetPrivateKey(key);
  return private_key.IsValid() &&
         des_.Decrypt(cipher, cipher_length, plain, plain_length, private_key);
}
