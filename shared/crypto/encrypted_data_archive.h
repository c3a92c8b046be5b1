// The archive form of an encrypted value: plain length and cipher length (32-bit little-endian),
// then the cipher bytes.
#ifndef SHARED_CRYPTO_ENCRYPTED_DATA_ARCHIVE_H_
#define SHARED_CRYPTO_ENCRYPTED_DATA_ARCHIVE_H_

namespace mfc {
class CArchive;
}
class EncryptedData;

// A value without cipher text is stored with both lengths 0.
mfc::CArchive& operator<<(mfc::CArchive& archive, const EncryptedData& value);
// Throws CArchiveException: endOfFile when the bytes run out, genericException for a negative
// length. The value is unchanged when it throws.
mfc::CArchive& operator>>(mfc::CArchive& archive, EncryptedData& value);

#endif  // SHARED_CRYPTO_ENCRYPTED_DATA_ARCHIVE_H_
