// Values held only as cipher text: encrypted bytes, and encrypted texts such as passwords.
#ifndef SHARED_CRYPTO_ENCRYPTED_DATA_H_
#define SHARED_CRYPTO_ENCRYPTED_DATA_H_

#include <string>
#include <string_view>

#include "shared/memory/reference_counted_buffer.h"

class Encryption;
class EncryptionKey;

class EncryptedData {
 public:
  EncryptedData() = default;
  EncryptedData(const unsigned char* plain,
                int plain_length,
                const Encryption& encryption,
                const EncryptionKey& key);
  // Takes cipher bytes as they are, e.g. read back from a file or a request.
  EncryptedData(int plain_length, const unsigned char* cipher, int cipher_length);
  EncryptedData(const EncryptedData&) = default;
  EncryptedData& operator=(const EncryptedData&) = default;
  virtual ~EncryptedData();

  // On failure the value keeps its previous content.
  bool Encrypt(const unsigned char* plain,
               int plain_length,
               const Encryption& encryption,
               const EncryptionKey& key);
  // Decrypts the whole cipher text into `plain_length` bytes at `plain`.
  bool Decrypt(unsigned char* plain,
               int plain_length,
               const Encryption& encryption,
               const EncryptionKey& key) const;

  // Replaces the content with a copy of the cipher bytes; a plain length of 0 (or below) gives an
  // empty cipher text.
  void SetCipher(int plain_length, const unsigned char* cipher, int cipher_length);

  bool IsValid() const { return static_cast<bool>(cipher_); }
  int GetPlainLength() const { return plain_length_; }
  const unsigned char* GetCipherData() const;
  int GetCipherLength() const;

  // Equal when both hold the same cipher bytes or neither holds any; the plain length is ignored.
  bool operator==(const EncryptedData& other) const;

 private:
  ShareableReferenceCounterPtr<ByteBuffer> cipher_;
  int plain_length_ = 0;
};

// A text, encrypted without its terminating zero.
class EncryptedString : public EncryptedData {
 public:
  EncryptedString() = default;
  EncryptedString(std::string_view text, const Encryption& encryption, const EncryptionKey& key);
  EncryptedString(int plain_length, const unsigned char* cipher, int cipher_length)
      : EncryptedData(plain_length, cipher, cipher_length) {}

  // The text up to its first zero byte, so the zero padding of a value rebuilt from its cipher
  // bytes alone is dropped; empty when there is nothing to decrypt or decryption fails.
  std::string Decrypt(const Encryption& encryption, const EncryptionKey& key) const;
};

#endif  // SHARED_CRYPTO_ENCRYPTED_DATA_H_
