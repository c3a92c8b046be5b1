#include "shared/crypto/encrypted_data.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "shared/crypto/des_encryption.h"
#include "shared/crypto/encryption_key.h"
#include "shared/crypto/random_generator.h"

namespace {

class EncryptedDataTest : public ::testing::Test {
 protected:
  const DESEncryption des_{2};
  const unsigned char key_bytes_[8] = {0x3C, 0x5E, 0x07, 0xA9, 0xF1, 0xB2, 0x4D, 0x68};
  const EncryptionKey key_{key_bytes_, 8};
};

TEST_F(EncryptedDataTest, StringRoundTripAndRebuildFromCipherBytesAlone) {
  for (const std::string text : {"", "a", "passwd7", "exactly8", "a longer secret text"}) {
    SCOPED_TRACE(text);
    const EncryptedString value(text, des_, key_);
    ASSERT_TRUE(value.IsValid());
    EXPECT_EQ(value.GetPlainLength(), static_cast<int>(text.size()));
    EXPECT_EQ(value.GetCipherLength(), des_.GetEncryptedSize(static_cast<int>(text.size())));
    EXPECT_EQ(value.Decrypt(des_, key_), text);

    // A file or request keeps the cipher bytes only; the plain length becomes the cipher length.
    const EncryptedString rebuilt(value.GetCipherLength(), value.GetCipherData(),
                                  value.GetCipherLength());
    EXPECT_EQ(rebuilt.Decrypt(des_, key_), text);
    EXPECT_TRUE(rebuilt == value);
  }
}

TEST_F(EncryptedDataTest, EmptyAndUndecryptableValuesGiveTheEmptyText) {
  EXPECT_EQ(EncryptedString().Decrypt(des_, key_), "");
  EXPECT_FALSE(EncryptedString().IsValid());
  const EncryptedString value("secret", des_, key_);
  EXPECT_EQ(value.Decrypt(des_, EncryptionKey()), "");
  // A plain length that the cipher text cannot hold.
  const EncryptedString huge(0x7FFFFFF0, value.GetCipherData(), value.GetCipherLength());
  EXPECT_EQ(huge.Decrypt(des_, key_), "");
}

TEST_F(EncryptedDataTest, FailedEncryptionKeepsThePreviousContent) {
  EncryptedString value("first", des_, key_);
  const unsigned char plain[3] = {'x', 'y', 'z'};
  EXPECT_FALSE(value.Encrypt(plain, 3, des_, EncryptionKey()));
  EXPECT_FALSE(value.Encrypt(plain, -1, des_, key_));
  EXPECT_EQ(value.Decrypt(des_, key_), "first");
  EXPECT_EQ(value.GetPlainLength(), 5);
}

TEST_F(EncryptedDataTest, Equality) {
  const EncryptedData none;
  const EncryptedData empty(nullptr, 0, des_, key_);
  const unsigned char eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const EncryptedData cipher8(8, eight, 8);
  const EncryptedData same_bytes_other_length(3, eight, 8);
  EXPECT_TRUE(none == EncryptedData());
  EXPECT_TRUE(empty.IsValid());
  EXPECT_EQ(empty.GetCipherLength(), 0);
  EXPECT_FALSE(empty == none);
  EXPECT_FALSE(empty == cipher8);
  EXPECT_TRUE(cipher8 == same_bytes_other_length);
  EXPECT_TRUE(EncryptedData(0, eight, 8) == empty);
}

TEST_F(EncryptedDataTest, CopiesShareTheCipherBuffer) {
  const EncryptedString value("shared", des_, key_);
  EncryptedString copy;
  copy = value;
  EXPECT_EQ(copy.GetCipherData(), value.GetCipherData());
  EXPECT_EQ(copy.GetPlainLength(), value.GetPlainLength());
}

TEST(EncryptionKeyTest, KeysCopyAndCompareByContent) {
  const unsigned char bytes[3] = {1, 2, 3};
  const EncryptionKey key(bytes, 3);
  EXPECT_TRUE(key.IsValid());
  EXPECT_FALSE(EncryptionKey(bytes, 0).IsValid());
  EXPECT_TRUE(key == EncryptionKey(bytes, 3));
  EXPECT_FALSE(key == EncryptionKey(bytes, 2));
  EXPECT_FALSE(key == EncryptionKey());
  EXPECT_TRUE(EncryptionKey() == EncryptionKey());
  EncryptionKey changed = key;
  EXPECT_EQ(changed.GetData(), key.GetData());
  const unsigned char other[3] = {1, 2, 4};
  changed.Set(other, 3);
  EXPECT_FALSE(changed == key);
  EXPECT_EQ(key.GetData()[2], 3);
}

TEST(RandomGeneratorTest, ReseedingFillsRepeatAndKeysFollowTheSeed) {
  const RandomGenerator generator(42);
  unsigned char first[16];
  unsigned char second[16];
  generator.Fill(first, 16, true);
  generator.Fill(second, 16, true);
  EXPECT_EQ(std::string(first, first + 16), std::string(second, second + 16));
  EXPECT_TRUE(EncryptionKey(generator, 8) == EncryptionKey(RandomGenerator(42), 8));
  EXPECT_FALSE(EncryptionKey(generator, 8) == EncryptionKey(RandomGenerator(43), 8));
  EXPECT_FALSE(EncryptionKey(generator, 0).IsValid());
  RandomGenerator other(1);
  EXPECT_FALSE(other == generator);
  other.SetSeed(42);
  EXPECT_TRUE(other == generator);
}

// Keys made without a seed come from the operating system: none repeats, however fast they are
// made.
TEST(RandomGeneratorTest, UnseededKeysAreAllDifferent) {
  std::set<std::string> keys;
  for (int i = 0; i < 50; ++i) {
    const EncryptionKey key(RandomGenerator(), 8);
    keys.insert(std::string(key.GetData(), key.GetData() + key.GetLength()));
  }
  EXPECT_EQ(keys.size(), 50u);
}

// A seeded key is the same on every build: the security settings' default key, made by the key
// generation from its built-in seed, is pinned here.
TEST(RandomGeneratorTest, SeededKeysArePinned) {
  struct Case {
    std::uint32_t seed;
    std::vector<unsigned char> key;
  };
  const Case cases[] = {
      {1, {0x29, 0x23, 0xBE, 0x84, 0xE1, 0x6C, 0xD6, 0xAE}},
      {0x4B595653, {0x01, 0x11, 0x38, 0x70, 0xB0, 0x69, 0x41, 0x5F}},
  };
  for (const Case& c : cases) {
    EncryptionKey encryption_key;
    EncryptionKey decryption_key;
    ASSERT_TRUE(
        DESEncryption(2).GenerateKeys(encryption_key, decryption_key, 8, RandomGenerator(c.seed)));
    EXPECT_EQ(std::vector<unsigned char>(encryption_key.GetData(), encryption_key.GetData() + 8),
              c.key)
        << c.seed;
  }
}

}  // namespace
