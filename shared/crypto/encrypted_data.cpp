#include "shared/crypto/encrypted_data.h"

#include <algorithm>
#include <vector>

#include "shared/crypto/encryption.h"
#include "shared/crypto/encryption_key.h"

EncryptedData::EncryptedData(const unsigned char* plain,
                             int plain_length,
                             const Encryption& encryption,
                             const EncryptionKey& key) {
  Encrypt(plain, plain_length, encryption, key);
}

EncryptedData::EncryptedData(int plain_length, const unsigned char* cipher, int cipher_length) {
  SetCipher(plain_length, cipher, cipher_length);
}

EncryptedData::~EncryptedData() = default;

bool EncryptedData::Encrypt(const unsigned char* plain,
                            int plain_length,
                            const Encryption& encryption,
                            const EncryptionKey& key) {
  if (plain_length < 0)
    return false;
  if (plain_length == 0) {
    cipher_ = ShareableReferenceCounterPtr<ByteBuffer>(new ByteBuffer());
    plain_length_ = 0;
    return true;
  }
  const int cipher_length = encryption.GetEncryptedSize(plain_length);
  if (cipher_length <= 0)
    return false;
  ShareableReferenceCounterPtr<ByteBuffer> fresh(new ByteBuffer(cipher_length));
  if (!encryption.Encrypt(plain, plain_length, fresh->GetData(), cipher_length, key))
    return false;
  cipher_ = fresh;
  plain_length_ = plain_length;
  return true;
}

bool EncryptedData::Decrypt(unsigned char* plain,
                            int plain_length,
                            const Encryption& encryption,
                            const EncryptionKey& key) const {
  return cipher_ &&
         encryption.Decrypt(cipher_->GetData(), cipher_->GetSize(), plain, plain_length, key);
}

void EncryptedData::SetCipher(int plain_length, const unsigned char* cipher, int cipher_length) {
  plain_length_ = std::max(plain_length, 0);
  const int kept = plain_length_ > 0 ? std::max(cipher_length, 0) : 0;
  cipher_ = ShareableReferenceCounterPtr<ByteBuffer>(new ByteBuffer(kept, cipher, kept));
}

const unsigned char* EncryptedData::GetCipherData() const {
  return cipher_ ? cipher_->GetData() : nullptr;
}

int EncryptedData::GetCipherLength() const {
  return cipher_ ? cipher_->GetSize() : 0;
}

bool EncryptedData::operator==(const EncryptedData& other) const {
  return this == &other || SameBufferContent(cipher_.get(), other.cipher_.get());
}

EncryptedString::EncryptedString(std::string_view text,
                                 const Encryption& encryption,
                                 const EncryptionKey& key) {
  Encrypt(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()),
          encryption, key);
}

std::string EncryptedString::Decrypt(const Encryption& encryption, const EncryptionKey& key) const {
  // A plain length that does not fit the cipher text cannot decrypt; refuse it before
  // allocating room for it.
  if (!IsValid() || encryption.GetEncryptedSize(GetPlainLength()) != GetCipherLength())
    return std::string();
  std::vector<unsigned char> plain(static_cast<std::size_t>(GetPlainLength()) + 1, 0);
  if (!EncryptedData::Decrypt(plain.data(), GetPlainLength(), encryption, key))
    return std::string();
  const auto end = std::find(plain.begin(), plain.end(), 0);
  return std::string(plain.begin(), end);
}
