#include "shared/crypto/encrypted_data_archive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"
#include "shared/crypto/des_encryption.h"
#include "shared/crypto/encrypted_data.h"
#include "shared/crypto/encryption_key.h"

namespace {

std::vector<unsigned char> Store(const EncryptedData& value) {
  mfc::CMemFile file;
  {
    mfc::CArchive archive(&file, mfc::CArchive::store);
    archive << value;
  }
  const auto length = static_cast<std::size_t>(file.GetLength());
  win::BYTE* bytes = file.Detach();
  std::vector<unsigned char> result(bytes, bytes + length);
  std::free(bytes);
  return result;
}

// Loads `bytes` into `value`; the archive exception's cause, or 0 when it loaded.
int Load(std::vector<unsigned char> bytes, EncryptedData& value) {
  mfc::CMemFile file(bytes.data(), static_cast<win::UINT>(bytes.size()));
  try {
    mfc::CArchive archive(&file, mfc::CArchive::load);
    archive >> value;
    return 0;
  } catch (const mfc::CArchiveException& e) {
    return e.m_cause;
  }
}

TEST(EncryptedDataArchiveTest, BytesOfTheStoredForm) {
  const unsigned char cipher[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(Store(EncryptedData(7, cipher, 8)),
            (std::vector<unsigned char>{7, 0, 0, 0, 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(Store(EncryptedData()), (std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Store(EncryptedData(0, cipher, 8)),
            (std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(EncryptedDataArchiveTest, RoundTripOfAnEncryptedString) {
  const DESEncryption des(2);
  const unsigned char key_bytes[8] = {0x3C, 0x5E, 0x07, 0xA9, 0xF1, 0xB2, 0x4D, 0x68};
  const EncryptionKey key(key_bytes, 8);
  const EncryptedString password("Pa55word!", des, key);
  EncryptedString loaded;
  ASSERT_EQ(Load(Store(password), loaded), 0);
  EXPECT_TRUE(loaded == password);
  EXPECT_EQ(loaded.GetPlainLength(), 9);
  EXPECT_EQ(loaded.Decrypt(des, key), "Pa55word!");

  EncryptedString empty;
  ASSERT_EQ(Load(Store(EncryptedString("", des, key)), empty), 0);
  EXPECT_TRUE(empty.IsValid());
  EXPECT_EQ(empty.GetCipherLength(), 0);
}

TEST(EncryptedDataArchiveTest, DamagedFormsAreRefusedAndLeaveTheValue) {
  const unsigned char cipher[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  struct Case {
    std::vector<unsigned char> bytes;
    int cause;
  };
  const Case cases[] = {
      {{}, mfc::CArchiveException::endOfFile},
      {{8, 0, 0}, mfc::CArchiveException::endOfFile},
      {{8, 0, 0, 0, 8, 0, 0, 0, 1, 2, 3}, mfc::CArchiveException::endOfFile},
      // A huge cipher length with few bytes behind it.
      {{8, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0x7F, 1, 2}, mfc::CArchiveException::endOfFile},
      {{0xFF, 0xFF, 0xFF, 0xFF, 8, 0, 0, 0}, mfc::CArchiveException::genericException},
      {{8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, mfc::CArchiveException::genericException},
  };
  for (const Case& c : cases) {
    EncryptedData value(8, cipher, 8);
    EXPECT_EQ(Load(c.bytes, value), c.cause);
    EXPECT_TRUE(value == EncryptedData(8, cipher, 8));
  }
}

}  // namespace
