#include "shared/crypto/des_encryption.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/crypto/encryption_key.h"
#include "shared/crypto/random_generator.h"

namespace {

std::vector<unsigned char> FromHex(const std::string& hex) {
  std::vector<unsigned char> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::vector<unsigned char> EncryptBlock(const DESEncryption& des,
                                        const std::string& key_hex,
                                        const std::string& plain_hex) {
  const auto key_bytes = FromHex(key_hex);
  const EncryptionKey key(key_bytes.data(), static_cast<int>(key_bytes.size()));
  const auto plain = FromHex(plain_hex);
  std::vector<unsigned char> cipher(8);
  EXPECT_TRUE(des.Encrypt(plain.data(), 8, cipher.data(), 8, key));
  return cipher;
}

struct KnownAnswer {
  const char* key;
  const char* plain;
  const char* cipher;
};

// Known-answer vectors of the standard's validation tables (variable plain text, variable key,
// permutation and substitution tests) and its worked example.
constexpr KnownAnswer kKnownAnswers[] = {
    {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
    {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
    {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
    {"0101010101010101", "4000000000000000", "DD7F121CA5015619"},
    {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
    {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
    {"0101010101010102", "0000000000000000", "869EFD7F9F265A09"},
    {"1046913489980131", "0000000000000000", "88D55E54F54C97B4"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "7A389D10354BD271"},
    {"07A1133E4A0B2686", "0248D43806F67172", "868EBB51CAB4599A"},
};

TEST(DESEncryptionTest, KnownAnswersInModeZero) {
  const DESEncryption des(0);
  for (const KnownAnswer& answer : kKnownAnswers) {
    SCOPED_TRACE(answer.key);
    const auto cipher = EncryptBlock(des, answer.key, answer.plain);
    EXPECT_EQ(cipher, FromHex(answer.cipher));
    const auto key_bytes = FromHex(answer.key);
    const EncryptionKey key(key_bytes.data(), 8);
    std::vector<unsigned char> plain(8);
    ASSERT_TRUE(des.Decrypt(cipher.data(), 8, plain.data(), 8, key));
    EXPECT_EQ(plain, FromHex(answer.plain));
  }
}

TEST(DESEncryptionTest, ModeTwoIgnoresTheTopBitOfEveryKeyByte) {
  const DESEncryption des(2);
  const std::string plain = "0123456789ABCDEF";
  const auto base = EncryptBlock(des, "3C5E07A9F1B24D68", plain);
  EXPECT_EQ(EncryptBlock(des, "BC5E07A9F1B2CD68", plain), base);
  EXPECT_EQ(EncryptBlock(des, "BCDE87297132CDE8", plain), base);
  EXPECT_NE(EncryptBlock(des, "3C5E07A9F1B24D69", plain), base);
  // Mode 0 keeps the top bits as key bits.
  const DESEncryption mode0(0);
  EXPECT_NE(EncryptBlock(mode0, "BC5E07A9F1B2CD68", plain),
            EncryptBlock(mode0, "3C5E07A9F1B24D68", plain));
}

TEST(DESEncryptionTest, ModeTwoIsTheStandardUnderTheShiftedKey) {
  // Halves 3C5E07A9 and F1B24D68 shifted left by one bit.
  EXPECT_EQ(EncryptBlock(DESEncryption(2), "3C5E07A9F1B24D68", "4E6F772069732074"),
            EncryptBlock(DESEncryption(0), "78BC0F52E3649AD0", "4E6F772069732074"));
}

TEST(DESEncryptionTest, SizesAndPadding) {
  const DESEncryption des(2);
  EXPECT_EQ(des.GetEncryptedSize(0), 0);
  EXPECT_EQ(des.GetEncryptedSize(1), 8);
  EXPECT_EQ(des.GetEncryptedSize(8), 8);
  EXPECT_EQ(des.GetEncryptedSize(9), 16);
  EXPECT_EQ(des.GetEncryptedSize(-1), -1);
  EXPECT_EQ(des.GetEncryptedSize(0x7FFFFFFF), -1);

  const unsigned char key_bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const EncryptionKey key(key_bytes, 8);
  EXPECT_TRUE(des.Encrypt(nullptr, 0, nullptr, 0, key));
  EXPECT_TRUE(des.Decrypt(nullptr, 0, nullptr, 0, key));

  // Three bytes are padded with zeros: the cipher equals that of the zero-padded block.
  const unsigned char three[3] = {'a', 'b', 'c'};
  const unsigned char padded[8] = {'a', 'b', 'c', 0, 0, 0, 0, 0};
  unsigned char a[8];
  unsigned char b[8];
  ASSERT_TRUE(des.Encrypt(three, 3, a, 8, key));
  ASSERT_TRUE(des.Encrypt(padded, 8, b, 8, key));
  EXPECT_EQ(std::vector<unsigned char>(a, a + 8), std::vector<unsigned char>(b, b + 8));
  unsigned char back[3] = {};
  ASSERT_TRUE(des.Decrypt(a, 8, back, 3, key));
  EXPECT_EQ(std::vector<unsigned char>(back, back + 3),
            std::vector<unsigned char>(three, three + 3));
}

TEST(DESEncryptionTest, WrongLengthsOrKeysFailAndWriteNothing) {
  const DESEncryption des(2);
  const unsigned char key_bytes[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const EncryptionKey key(key_bytes, 8);
  const EncryptionKey short_key(key_bytes, 7);
  const EncryptionKey long_key(key_bytes, 9);
  const EncryptionKey no_key;
  const unsigned char plain[16] = {'p'};
  struct Case {
    int plain_length;
    int cipher_length;
    const EncryptionKey* key;
  };
  const Case cases[] = {{3, 16, &key},   {9, 8, &key},       {8, 7, &key},     {-1, 0, &key},
                        {8, 8, &no_key}, {8, 8, &short_key}, {8, 8, &long_key}};
  for (const Case& c : cases) {
    std::array<unsigned char, 16> out;
    out.fill(0xEE);
    EXPECT_FALSE(des.Encrypt(plain, c.plain_length, out.data(), c.cipher_length, *c.key));
    EXPECT_FALSE(des.Decrypt(plain, c.cipher_length, out.data(), c.plain_length, *c.key));
    for (unsigned char byte : out)
      EXPECT_EQ(byte, 0xEE);
  }
}

TEST(DESEncryptionTest, GenerateKeysMakesOneSharedEightByteKey) {
  const DESEncryption des(2);
  EncryptionKey encryption_key;
  EncryptionKey decryption_key;
  EXPECT_FALSE(des.GenerateKeys(encryption_key, decryption_key, 16, RandomGenerator(7)));
  EXPECT_FALSE(encryption_key.IsValid());
  ASSERT_TRUE(des.GenerateKeys(encryption_key, decryption_key, 8, RandomGenerator(7)));
  EXPECT_EQ(encryption_key.GetLength(), 8);
  EXPECT_EQ(encryption_key.GetData(), decryption_key.GetData());
  EXPECT_TRUE(des.IsSymmetric());
}

}  // namespace
