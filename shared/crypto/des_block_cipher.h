// The Data Encryption Standard on single 8-byte blocks: key schedule and block transform.
#ifndef SHARED_CRYPTO_DES_BLOCK_CIPHER_H_
#define SHARED_CRYPTO_DES_BLOCK_CIPHER_H_

#include <array>
#include <cstdint>

class DesBlockCipher {
 public:
  // `key` holds 8 bytes in the standard's bit order (bit 1 is the top bit of the first byte);
  // the lowest bit of each byte is the parity bit and is ignored.
  explicit DesBlockCipher(const unsigned char* key);

  void EncryptBlock(unsigned char* block) const;
  void DecryptBlock(unsigned char* block) const;

 private:
  void Transform(unsigned char* block, bool decrypt) const;

  std::array<std::uint64_t, 16> subkeys_{};  // 48 bits each, in the low bits
};

#endif  // SHARED_CRYPTO_DES_BLOCK_CIPHER_H_
