// The private keys of the table cipher and the rule by which a travelling key names one of them.
// Every program that talks to another through TableEncryption links this one table.
#ifndef SHARED_CRYPTO_TABLE_ENCRYPTION_KEYS_H_
#define SHARED_CRYPTO_TABLE_ENCRYPTION_KEYS_H_

inline constexpr int kTableEncryptionKeyCount = 256;
inline constexpr int kTableEncryptionKeySize = 8;

// The table index that an 8-byte key stands for: the exclusive or of its bytes.
int TableEncryptionKeyIndex(const unsigned char* key);
// The 8 bytes of the private key at `index` (0 to 255).
const unsigned char* TableEncryptionPrivateKey(int index);

#endif  // SHARED_CRYPTO_TABLE_ENCRYPTION_KEYS_H_
