// The account profile map: ids, matching and merging, the "APMp" and "APMg" records of every
// version, generated passwords (never stored in a mapping's record, never logged) and the lines
// that mappings log.
#include "engine/accounts/account_profile_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/files/tests/filter_test_support.h"
#include "engine/testing/engine_machine_test.h"
#include "engine/testing/recording_log.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"

namespace {

using filter_testing::Bytes;
using filter_testing::Load;
using filter_testing::PutLong;
using filter_testing::PutTag;
using filter_testing::PutText;
using filter_testing::Store;
using Mapping = AccountProfileMapping;

// Fills the fields that matching looks at: id, source account, source SID and destination account.
// Id 0 leaves the choice of a number to the map, and any other id is kept if it is free.
Mapping MakeMapping(std::int32_t id,
                    const std::string& source,
                    const std::string& sid,
                    const std::string& destination = "") {
  Mapping mapping;
  mapping.SetId(id);
  mapping.SetSourceAccount(AccountPath(source));
  mapping.SetSourceSID(sid);
  mapping.SetDestinationAccount(AccountPath(destination));
  return mapping;
}

// A version-`version` "APMg" record of id 1030, ann's, with one group from version 4 on.
Bytes MappingRecord(int version) {
  Bytes bytes{'A', 'P', 'M', 'g'};
  // The version sits at offset 4, right after the tag; tests overwrite that byte to make a record
  // of another version.
  bytes.push_back(static_cast<unsigned char>(version));
  PutLong(bytes, 1030);
  // kPrepared is put into the record on purpose, so that reading can be shown to drop it.
  PutLong(bytes, Mapping::kSourceIsNT | Mapping::kPrepared);
  // The six texts go in pairs, destination before source: account, SID, then profile key.
  for (const char* text : {"DEST\\ann", "WINPC\\ann", "S-1-5-21-2", "S-1-5-21-1",
                           "HKEY_USERS\\S-1-5-21-2", "HKEY_USERS\\S-1-5-21-1"})
    PutText(bytes, text);
  if (version >= 3)
    PutText(bytes, "C:\\Documents and Settings\\ann\\NTUSER.DAT");
  bytes.push_back(0);  // password
  bytes.push_back(0);  // path map
  bytes.push_back(0);  // shortcut map
  // One "GrpL" record with a single "GrpE" record inside it, which is why the version 4 case below
  // expects one group.
  if (version >= 4) {
    bytes.push_back(1);
    PutTag(bytes, "GrpL");
    bytes.push_back(1);
    PutLong(bytes, 1);
    PutTag(bytes, "GrpE");
    bytes.push_back(1);
    PutText(bytes, "Users");
    PutText(bytes, "WINPC");
    PutLong(bytes, 4);
    bytes.push_back(0);
  }
  return bytes;
}

class AccountProfileMapTest : public engine_testing::EngineMachineTest {
 protected:
  // Uses the cipher and key of the options manager, the same pair the tests encrypt with, so an
  // options manager has to exist when it is called.
  std::string Decrypt(const EncryptedString& password) {
    return password.Decrypt(OptionsManager::GetInstance()->GetCipher(),
                            OptionsManager::GetInstance()->GetKey());
  }

  // GoogleTest makes a new fixture for each test, so numbering starts over at 1024 every time.
  AccountProfileMapPtr map_{new AccountProfileMap()};
};

TEST_F(AccountProfileMapTest, IdsAreHandedOutOnlyWhenMissingOrTaken) {
  EXPECT_EQ(map_->Add(MakeMapping(0, "a", "")).GetMapping().GetId(), 1024);
  EXPECT_EQ(map_->Add(MakeMapping(0, "b", "")).GetMapping().GetId(), 1025);
  // Id 1 is free and is kept. It does not move the counter, so the next number to hand out is
  // still 1026.
  EXPECT_EQ(map_->Add(MakeMapping(1, "Administrator", "")).GetMapping().GetId(), 1);
  // Id 1 is now taken, so this mapping gets the next number instead of replacing the first one.
  EXPECT_EQ(map_->Add(MakeMapping(1, "other", "")).GetMapping().GetId(), 1026);
  // Ids kept from a file are skipped when the next number reaches them.
  map_->Add(MakeMapping(1027, "kept", ""));
  // The counter stands at 1027, which "kept" already has, so it moves on to 1028.
  EXPECT_EQ(map_->Add(MakeMapping(0, "c", "")).GetMapping().GetId(), 1028);
  // No mapping is stored under 0, since Add replaces it with a real number.
  EXPECT_FALSE(map_->FindById(0).IsValid());
  // All the mappings here have an empty SID; the one found is id 1, not the one that was added
  // first.
  EXPECT_EQ(map_->FindBySid("", true).GetMapping().GetId(), 1);
  // Clearing resets the counter along with the entries, so the next mapping is 1024 again.
  map_->Clear();
  EXPECT_EQ(map_->Add(MakeMapping(0, "a", "")).GetMapping().GetId(), 1024);
}

TEST_F(AccountProfileMapTest, MatchesMergeTheirDestinationSide) {
  // A reference into the map: the checks below see what a merge did to the stored entry itself.
  AccountProfileMapping& bob =
      map_->Add(MakeMapping(1024, "WINPC\\bob", "S-1-5-21-7", "DEST\\bob")).GetMapping();
  bob.SetFlag(Mapping::kPrepared, true);

  // The same destination keeps the mapping prepared; another one clears it.
  Mapping same = MakeMapping(1024, "WINPC\\bob", "S-1-5-21-7", "dest\\BOB");
  same.SetDestinationSID("S-1-5-21-99");
  EXPECT_EQ(map_->AddOrMerge(same).GetMapping().GetId(), 1024);
  EXPECT_TRUE(bob.HasFlag(Mapping::kPrepared));
  EXPECT_EQ(bob.GetDestinationSID(), "S-1-5-21-99");
  // The empty source account does not stand in the way, as id and SID both match. The new
  // destination replaces DEST\\bob, and what was prepared for the old one no longer holds.
  EXPECT_EQ(map_->AddOrMerge(MakeMapping(1024, "", "S-1-5-21-7", "DEST\\robert"))
                .GetMapping()
                .GetDestinationAccount()
                .GetString(),
            "DEST\\robert");
  EXPECT_FALSE(bob.HasFlag(Mapping::kPrepared));

  // An unassigned id never merges into an assigned one: it is added.
  EXPECT_EQ(map_->AddOrMerge(MakeMapping(0, "WINPC\\bob", "")).GetMapping().GetId(), 1025);
  // The two merges added nothing: bob's entry and the one just added are all there is.
  EXPECT_EQ(map_->GetCount(), 2u);
  // By account, special mappings are passed over.
  map_->Add(MakeMapping(1, "WINPC\\root", ""));
  EXPECT_FALSE(map_->FindByAccount(AccountPath("WINPC\\root"), map_->Begin()).IsValid());
}

TEST_F(AccountProfileMapTest, RecordsOfEveryVersionRead) {
  // Older records stop before the newer fields, so the hive stays empty at version 2 and the
  // groups stay empty below version 4.
  struct Case {
    int version;
    std::string hive;
    std::size_t groups;
  } cases[] = {
      {2, "", 0},
      {3, "C:\\Documents and Settings\\ann\\NTUSER.DAT", 0},
      {4, "C:\\Documents and Settings\\ann\\NTUSER.DAT", 1},
  };
  for (const Case& c : cases) {
    const Bytes bytes = MappingRecord(c.version);
    Mapping read;
    Load(bytes, [&](mfc::CArchive& archive) { read.Serialize(archive, nullptr, nullptr); });
    EXPECT_EQ(read.GetId(), 1030) << c.version;
    // The record held kSourceIsNT and kPrepared, and only the first comes back: a mapping read
    // from a file has to be prepared again.
    EXPECT_EQ(read.GetFlags(), Mapping::kSourceIsNT) << c.version;
    EXPECT_EQ(read.GetSourceProfileKey(), "HKEY_USERS\\S-1-5-21-1") << c.version;
    EXPECT_EQ(read.GetSourceHiveFile(), c.hive) << c.version;
    EXPECT_EQ(read.GetGroups().GetEntries().size(), c.groups) << c.version;
  }
  // The same bytes under a version the reader does not know are refused with an exception, not
  // read as far as they go.
  Bytes version_five = MappingRecord(4);
  version_five[4] = 5;
  Mapping refused;
  EXPECT_THROW(Load(version_five,
                    [&](mfc::CArchive& archive) { refused.Serialize(archive, nullptr, nullptr); }),
               mfc::CArchiveException);

  // Written as version 4, Prepared kept out of nothing but the flags read back.
  Mapping ann;
  Load(MappingRecord(4), [&](mfc::CArchive& archive) { ann.Serialize(archive, nullptr, nullptr); });
  Bytes written = Store([&](mfc::CArchive& archive) { ann.Serialize(archive, nullptr, nullptr); });
  Bytes expected = MappingRecord(4);
  // The tag takes 4 bytes, the version 1 and the id 4, so offset 9 is the lowest byte of the
  // flags. It loses kPrepared, and everything else is written back byte for byte.
  expected[9] = Mapping::kSourceIsNT;
  EXPECT_EQ(written, expected);
}

TEST_F(AccountProfileMapTest, TheMapRecordKeepsIdsAndMergesTwins) {
  map_->SetCurrentUser(AccountPath("WINPC\\User"));
  map_->SetPasswordMode(AccountProfileMap::kFixedPassword);
  map_->SetFixedPassword(EncryptedString("Fixed#1", OptionsManager::GetInstance()->GetCipher(),
                                         OptionsManager::GetInstance()->GetKey()));
  map_->Add(MakeMapping(1, "WINPC\\Administrator", "S-1-5-21-500"));
  Mapping ann = MakeMapping(1030, "WINPC\\ann", "S-1-5-21-1");
  // A password a mapping was given for an account to create never goes into the record.
  ann.SetPassword(EncryptedString("Secret#1", OptionsManager::GetInstance()->GetCipher(),
                                  OptionsManager::GetInstance()->GetKey()));
  map_->Add(ann);
  const Bytes bytes =
      Store([&](mfc::CArchive& archive) { map_->Serialize(archive, nullptr, nullptr); });
  // The password would be stored encrypted, so the search is for its cipher bytes, not its text.
  // An empty cipher text would match at the very start and fail the check, so this also needs the
  // password to hold something.
  EXPECT_EQ(std::search(bytes.begin(), bytes.end(), ann.GetPassword().GetCipherData(),
                        ann.GetPassword().GetCipherData() + ann.GetPassword().GetCipherLength()),
            bytes.end());

  AccountProfileMapPtr read(new AccountProfileMap());
  Load(bytes, [&](mfc::CArchive& archive) { read->Serialize(archive, nullptr, nullptr); });
  EXPECT_EQ(read->GetCount(), 2u);
  // The id survives the file although an empty map would begin numbering at 1024.
  EXPECT_TRUE(read->FindById(1030).IsValid());
  EXPECT_EQ(read->GetCurrentUser().GetString(), "WINPC\\User");
  EXPECT_EQ(Decrypt(read->GetFixedPassword()), "Fixed#1");
  // The fixed password belongs to the map and is kept, while ann's own password is gone after the
  // round trip.
  EXPECT_FALSE(read->FindById(1030).GetMapping().GetPassword().IsValid());

  // Reading the same record into a filled map merges each mapping with the one already there, so
  // the count stays at 2 instead of growing to 4.
  Load(bytes, [&](mfc::CArchive& archive) { read->Serialize(archive, nullptr, nullptr); });
  EXPECT_EQ(read->GetCount(), 2u);

  Bytes other_version = bytes;
  other_version[4] = 5;
  EXPECT_THROW(Load(other_version,
                    [&](mfc::CArchive& archive) { read->Serialize(archive, nullptr, nullptr); }),
               mfc::CArchiveException);
}

TEST_F(AccountProfileMapTest, PasswordsComeFromTheChosenCharacters) {
  map_->SetPasswordClasses(0);
  // With no character class chosen there is nothing to draw from, and the result is an invalid
  // password, not an empty one.
  EXPECT_FALSE(map_->GeneratePassword().IsValid());

  map_->SetPasswordClasses(AccountProfileMap::kDigits);
  const std::string digits = Decrypt(map_->GeneratePassword());
  // No length has been set yet, so 8 is the default.
  EXPECT_EQ(digits.size(), 8u);
  EXPECT_TRUE(
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }));

  // Setting the classes replaces the earlier choice: digits are out, and "x" and "y" are the whole
  // supply.
  map_->SetPasswordClasses(AccountProfileMap::kExtraCharacters);
  map_->SetExtraPasswordCharacters("xy");
  map_->SetPasswordLength(100000);
  const std::string capped = Decrypt(map_->GeneratePassword());
  // A requested length of 100000 is cut down to the limit; it is not refused.
  EXPECT_EQ(capped.size(), static_cast<std::size_t>(AccountProfileMap::kMostPasswordLength));
  // Both characters turn up: the draws are not stuck on one value.
  EXPECT_NE(capped.find('x'), std::string::npos);
  EXPECT_NE(capped.find('y'), std::string::npos);
  EXPECT_NE(Decrypt(map_->GeneratePassword()), capped);
}

TEST_F(AccountProfileMapTest, MappingsAreLoggedWithoutTheirPassword) {
  RecordingLog log;
  AccountProfileMapPtr logged(new AccountProfileMap(&log));
  Mapping bob = MakeMapping(0, "WINPC\\bob", "S-1-5-21-7", "DEST\\bob");
  bob.SetPassword(EncryptedString("Secret#1", OptionsManager::GetInstance()->GetCipher(),
                                  OptionsManager::GetInstance()->GetKey()));
  // Id 0 shows up as 1024 in the log, so the lines are written after the id has been given out.
  // Adding one mapping logs two lines.
  logged->Add(bob);
  const std::vector<std::string> lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(
      lines[0].find("AccountProfileMap::Added mapping: 1024, \"WINPC\\bob\" -> \"DEST\\bob\""),
      std::string::npos);
  // The second line carries the source SID and the flags, and fields that were never set appear as
  // empty quotes.
  EXPECT_NE(lines[1].find("\"S-1-5-21-7\" (\"\",\"\") -> \"\" (\"\"), flags=00000000"),
            std::string::npos);
  for (const std::string& line : lines)
    EXPECT_EQ(line.find("Secret"), std::string::npos);
}

}  // namespace
