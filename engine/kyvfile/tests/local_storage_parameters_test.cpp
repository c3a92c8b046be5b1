/*
 * Checks that the parameters for opening a KYV file survive copy construction and assignment, and
 * that an assigned object's password can change without touching the source. One filled object is
 * copied, then assigned over a different one, and a shared helper compares the pairs getter by
 * getter. The HTTP variant comes last, for the media kind and password state it reports without
 * being given either.
 */
#include "engine/kyvfile/local_storage_parameters.h"

#include <gtest/gtest.h>

#include <string>

#include "shared/crypto/des_encryption.h"
#include "shared/crypto/encryption_key.h"

namespace {

void ExpectSame(const LocalStorageParameters& copy, const LocalStorageParameters& original) {
  EXPECT_EQ(copy.GetPath(), original.GetPath());
  EXPECT_EQ(copy.GetMediaKind(), original.GetMediaKind());
  EXPECT_EQ(copy.IsOpenForReading(), original.IsOpenForReading());
  EXPECT_EQ(copy.GetLog(), original.GetLog());
  EXPECT_TRUE(copy.GetPassword() == original.GetPassword());
  EXPECT_EQ(copy.GetTitle(), original.GetTitle());
  EXPECT_EQ(copy.GetDescription(), original.GetDescription());
}

TEST(LocalStorageParametersTest, CopiesAndAssignmentKeepEveryField) {
  const unsigned char key_bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const EncryptionKey key(key_bytes, sizeof key_bytes);
  const DESEncryption cipher(2);
  const EncryptedString password("s3cret", cipher, key);
  // Only the log's address travels with the parameters.
  alignas(16) static unsigned char log_place[16];
  Log* log = reinterpret_cast<Log*>(log_place);
  const LocalStorageParameters reading("C:\\set.kyv", LocalStorageParameters::kReadMode, log,
                                       LocalStorageParameters::kPlain, password, "Title",
                                       "Description");
  EXPECT_TRUE(reading.IsOpenForReading());
  EXPECT_EQ(reading.GetPassword().Decrypt(cipher, key), "s3cret");

  const LocalStorageParameters copy(reading);
  ExpectSame(copy, reading);
  // Each field starts out different from reading, such as mode 0 and a null log, so a field that
  // assignment left alone would fail the comparison below.
  LocalStorageParameters assigned("D:\\other.kyv", 0, nullptr,
                                  LocalStorageParameters::kSegmentedAndSpanned, EncryptedString(),
                                  "", "");
  EXPECT_FALSE(assigned.IsOpenForReading());
  assigned = reading;
  ExpectSame(assigned, reading);

  assigned.SetPassword(EncryptedString("other", cipher, key));
  EXPECT_EQ(assigned.GetPassword().Decrypt(cipher, key), "other");
  // The password is not shared: after assigned changed to "other", the source still decrypts to
  // "s3cret".
  EXPECT_EQ(reading.GetPassword().Decrypt(cipher, key), "s3cret");

  const HttpStorageParameters http("http://host/set.kyv", 0, log, "a", "b", "c", "d", "e", 7);
  EXPECT_EQ(http.GetMediaKind(), LocalStorageParameters::kSegmented);
  EXPECT_FALSE(http.GetPassword().IsValid());
  // Texts are numbered from 0, so 4 is the last of the five strings "a" to "e".
  EXPECT_EQ(http.GetText(4), "e");
  EXPECT_EQ(http.GetNumber(), 7);
}

}  // namespace
