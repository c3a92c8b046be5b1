#include "shared/crypto/encrypted_data_archive.h"

#include <algorithm>
#include <vector>

#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "shared/crypto/encrypted_data.h"

namespace {

// Cipher bytes are read in pieces, so a damaged length cannot reserve memory the archive does
// not hold.
constexpr win::LONG kReadPiece = 64 * 1024;

}  // namespace

mfc::CArchive& operator<<(mfc::CArchive& archive, const EncryptedData& value) {
  if (!value.IsValid())
    return archive << win::LONG{0} << win::LONG{0};
  const win::LONG cipher_length = value.GetCipherLength();
  archive << static_cast<win::LONG>(value.GetPlainLength()) << cipher_length;
  archive.Write(value.GetCipherData(), static_cast<win::UINT>(cipher_length));
  return archive;
}

mfc::CArchive& operator>>(mfc::CArchive& archive, EncryptedData& value) {
  win::LONG plain_length = 0;
  win::LONG cipher_length = 0;
  archive >> plain_length >> cipher_length;
  if (plain_length < 0 || cipher_length < 0)
    mfc::AfxThrowArchiveException(mfc::CArchiveException::genericException);
  std::vector<unsigned char> cipher;
  while (static_cast<win::LONG>(cipher.size()) < cipher_length) {
    const win::LONG piece =
        std::min(kReadPiece, cipher_length - static_cast<win::LONG>(cipher.size()));
    const std::size_t offset = cipher.size();
    cipher.resize(offset + piece);
    if (archive.Read(cipher.data() + offset, static_cast<win::UINT>(piece)) !=
        static_cast<win::UINT>(piece))
      mfc::AfxThrowArchiveException(mfc::CArchiveException::endOfFile);
  }
  value.SetCipher(plain_length, cipher.data(), cipher_length);
  return archive;
}
