#include "shared/crypto/table_encryption.h"

#include <gtest/gtest.h>

#include <vector>

#include "shared/crypto/check_sum.h"
#include "shared/crypto/encryption_key.h"
#include "shared/crypto/random_generator.h"
#include "shared/crypto/table_encryption_keys.h"

namespace {

TEST(TableEncryptionTest, ReceiverDecryptsWithTheTravellingKey) {
  const TableEncryption sender;
  EncryptionKey travelling;
  EncryptionKey private_key;
  ASSERT_TRUE(sender.GenerateKeys(travelling, private_key, 8, RandomGenerator(1234)));
  EXPECT_FALSE(travelling == private_key);

  const unsigned char plain[12] = "handshake!!";
  unsigned char cipher[16];
  ASSERT_TRUE(sender.Encrypt(plain, 12, cipher, 16, travelling));

  const TableEncryption receiver;
  unsigned char back[12] = {};
  ASSERT_TRUE(receiver.Decrypt(cipher, 16, back, 12, travelling));
  EXPECT_EQ(std::vector<unsigned char>(back, back + 12),
            std::vector<unsigned char>(plain, plain + 12));

  // The decryption key of the pair is the private key itself, usable with plain DES.
  unsigned char direct[12] = {};
  ASSERT_TRUE(DESEncryption(2).Decrypt(cipher, 16, direct, 12, private_key));
  EXPECT_EQ(std::vector<unsigned char>(direct, direct + 12),
            std::vector<unsigned char>(plain, plain + 12));

  // The travelling key is not itself the DES key.
  unsigned char wrong[12] = {};
  ASSERT_TRUE(DESEncryption(2).Decrypt(cipher, 16, wrong, 12, travelling));
  EXPECT_NE(std::vector<unsigned char>(wrong, wrong + 12),
            std::vector<unsigned char>(plain, plain + 12));
}

TEST(TableEncryptionTest, TheTableIsFixed) {
  // Peers built at different times must agree: pin the cipher of one block under one key.
  const unsigned char key_bytes[8] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
  const EncryptionKey key(key_bytes, 8);
  const unsigned char plain[8] = {'V', 'R', 'N', 'L', 0, 0, 0, 1};
  unsigned char cipher[8];
  ASSERT_TRUE(TableEncryption().Encrypt(plain, 8, cipher, 8, key));
  unsigned char expected[8];
  ASSERT_TRUE(DESEncryption(2).Encrypt(plain, 8, expected, 8,
                                       EncryptionKey(TableEncryptionPrivateKey(0x80), 8)));
  EXPECT_EQ(TableEncryptionKeyIndex(key_bytes), 0x80);
  EXPECT_EQ(std::vector<unsigned char>(cipher, cipher + 8),
            std::vector<unsigned char>(expected, expected + 8));
  const unsigned char first_key[8] = {0xB3, 0xFB, 0x6F, 0x55, 0x7C, 0xFC, 0x4D, 0x64};
  EXPECT_EQ(
      std::vector<unsigned char>(TableEncryptionPrivateKey(0), TableEncryptionPrivateKey(0) + 8),
      std::vector<unsigned char>(first_key, first_key + 8));
  // Every other key, through the checksum of the whole table in index order.
  std::vector<unsigned char> table;
  for (int index = 0; index < kTableEncryptionKeyCount; ++index) {
    const unsigned char* key = TableEncryptionPrivateKey(index);
    table.insert(table.end(), key, key + kTableEncryptionKeySize);
  }
  EXPECT_EQ(CheckSum::Compute(table.data(), table.size(), 0), 0x5F15F992u);
}

TEST(TableEncryptionTest, NeedsAnEightByteKey) {
  const TableEncryption table;
  const unsigned char key_bytes[8] = {1, 2, 3, 4, 5, 6, 7};
  const unsigned char plain[8] = {};
  unsigned char cipher[8];
  EXPECT_FALSE(table.Encrypt(plain, 8, cipher, 8, EncryptionKey()));
  EXPECT_FALSE(table.Encrypt(plain, 8, cipher, 8, EncryptionKey(key_bytes, 7)));
  EXPECT_FALSE(table.Decrypt(plain, 8, cipher, 8, EncryptionKey(key_bytes, 7)));
  EncryptionKey a;
  EncryptionKey b;
  EXPECT_FALSE(table.GenerateKeys(a, b, 7, RandomGenerator(1)));
  EXPECT_FALSE(table.IsSymmetric());
  EXPECT_EQ(table.GetEncryptedSize(9), 16);
}

}  // namespace
