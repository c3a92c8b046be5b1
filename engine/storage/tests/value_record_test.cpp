/*
 * Checks the byte layout of stored values and keys and how failed accesses are treated, by driving
 * ValueRecord and KeyRecord against an in-memory storage. The usual path is to store, call
 * Reopen() and then read or apply the records in the order they were stored, since a record holds
 * no name to find it by. The first fixture needs only the storage; the second adds the engine
 * machine, for options, INI files, environment variables and registry keys. The size limit belongs
 * to the ValueRecord class rather than to one storage, so it can outlast a test.
 */
#include "engine/storage/value_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/accounts/tests/table_path_map.h"
#include "engine/request/option_names.h"
#include "engine/storage/key_record.h"
#include "engine/testing/engine_machine_test.h"
#include "engine/testing/memory_storage.h"
#include "engine/testing/recording_log.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "shared/crypto/check_sum.h"
#include "shared/errors/system_error.h"
#include "shared/paths/environment_value.h"
#include "shared/paths/ini_value.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// An error code that the two sides treat differently: a failed write with it is cleared, while a
// failed read with it stays an error.
constexpr win::DWORD kNotSent = 0xFFFFFFFF;

class RecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset before and after each test, because the limit is reached through the class and a new
    // storage_ would not drop it.
    ValueRecord::ResetSizeLimit();
    ASSERT_TRUE(storage_.Create());
  }
  void TearDown() override { ValueRecord::ResetSizeLimit(); }

  ValueRecord& Values() { return *storage_.GetValueRecord(); }
  KeyRecord& Keys() { return *storage_.GetKeyRecord(); }
  Status& Own() { return *storage_.GetStatus(); }

  // An ASSERT in a void helper leaves only the helper, so a test that calls this still runs on
  // after a failed write.
  void WriteRaw(const Bytes& bytes) {
    ASSERT_TRUE(storage_.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
  }

  MemoryStorage storage_;
};

// Pins the layout as four little-endian words: type 4 (REG_DWORD), length 4, the data, and a
// closing continuation word of 0. The value 0x11223344 therefore appears as 44 33 22 11. With
// checksums on, a fifth word follows and the record grows from 16 to 20 bytes.
TEST_F(RecordTest, DwordRecordBytes) {
  const RegistryValue value(win::DWORD{0x11223344}, "Count");
  ASSERT_TRUE(Values().StoreRegistryValue(Own(), value, false, ""));
  EXPECT_TRUE(Values().IsWritten());
  EXPECT_EQ(storage_.GetData(),
            (Bytes{4, 0, 0, 0, 4, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0}));

  MemoryStorage checked;
  ASSERT_TRUE(checked.Create());
  checked.SetVerifyChecksums(true);
  ASSERT_TRUE(checked.GetValueRecord()->StoreRegistryValue(*checked.GetStatus(), value, false, ""));
  // The sum covers the four data bytes alone, so the type, length and continuation words have no
  // part in it.
  const std::uint32_t sum = CheckSum::Compute(value.GetData(), 4, 0);
  Bytes expected = storage_.GetData();
  // Appends the sum low byte first: shifts of 0, 8, 16 and 24 match the byte order of the other
  // words.
  for (int i = 0; i < 4; ++i)
    expected.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
  EXPECT_EQ(checked.GetData(), expected);

  ASSERT_TRUE(checked.Reopen());
  EXPECT_TRUE(checked.GetValueRecord()->Verify(*checked.GetStatus(), true));
  EXPECT_FALSE(checked.GetStatus()->HasError());
}

TEST_F(RecordTest, KeyRecordIsOneZeroWordExceptOnTheLiveMachine) {
  const RegistryKey key("HKLM\\Software");
  ASSERT_TRUE(Keys().Store(Own(), key));
  EXPECT_EQ(storage_.GetData(), (Bytes{0, 0, 0, 0}));

  // On a live machine both kinds of store report success yet leave the storage empty, so a true
  // result does not prove that bytes went out; IsWritten() tells that.
  MemoryStorage live;
  live.SetCapabilities({.enumerate_registry = true, .live_machine = true});
  ASSERT_TRUE(live.Create());
  EXPECT_TRUE(live.GetKeyRecord()->Store(*live.GetStatus(), key));
  EXPECT_FALSE(live.GetKeyRecord()->IsWritten());
  EXPECT_TRUE(live.GetValueRecord()->StoreRegistryValue(
      *live.GetStatus(), RegistryValue(win::DWORD{1}, "One"), false, ""));
  EXPECT_TRUE(live.GetData().empty());
}

// Covers the sizes at the edges. The editor path has 17 characters and is read as 18 bytes with
// its terminator, while empty binary data gets nothing added and stays at 0.
TEST_F(RecordTest, ValuesReadBack) {
  struct Case {
    RegistryValue value;
    win::DWORD size;
  };
  const Case cases[] = {
      // An empty text gets its terminator back.
      {RegistryValue(win::REG_SZ, nullptr, 0, "Empty"), 1},
      {RegistryValue(win::REG_EXPAND_SZ, nullptr, 0, "EmptyExpand"), 1},
      {RegistryValue(win::REG_BINARY, nullptr, 0, "EmptyBinary"), 0},
      {RegistryValue("C:\\Tools\\edit.exe", "Editor", win::REG_SZ), 18},
      {RegistryValue(win::DWORD{7}, "Seven"), 4},
  };
  for (const Case& c : cases)
    ASSERT_TRUE(Values().StoreRegistryValue(Own(), c.value, false, ""));
  ASSERT_TRUE(storage_.Reopen());
  for (const Case& c : cases) {
    // The name has to be supplied here because the record keeps only type, length and data. It
    // also labels the failure messages.
    RegistryValue read(win::REG_NONE, nullptr, 0, c.value.GetName());
    ASSERT_TRUE(Values().Read(Own(), read, false, nullptr, "")) << c.value.GetName();
    EXPECT_EQ(read.GetType(), c.value.GetType()) << c.value.GetName();
    EXPECT_EQ(read.GetSize(), c.size) << c.value.GetName();
    EXPECT_EQ(read.GetName(), c.value.GetName());
    // Whole values are compared only where data was stored: the empty texts come back one byte
    // longer than they went in.
    if (c.value.GetSize() > 0) {
      EXPECT_EQ(read, c.value);
    }
  }
}

TEST_F(RecordTest, VerifyRefusesAContinuationWithoutTouchingTheStatus) {
  // A whole DWORD record with data 1, except that its continuation word is 8 where a plain record
  // has 0.
  WriteRaw({4, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0});
  ASSERT_TRUE(storage_.Reopen());
  EXPECT_FALSE(Values().Verify(Own(), true));
  // The refusal shows only in the return value, so a caller that looks at the status alone would
  // miss it.
  EXPECT_FALSE(Own().HasError());
}

TEST_F(RecordTest, VerifyRefusesABadChecksumAsInvalidData) {
  storage_.SetVerifyChecksums(true);
  // The last four bytes stand where the checksum is expected and do not match the data word 1.
  WriteRaw({4, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9});
  ASSERT_TRUE(storage_.Reopen());
  EXPECT_FALSE(Values().Verify(Own(), true));
  EXPECT_EQ(Own().GetErrorCode(), win::ERROR_INVALID_DATA);

  // Without the flag the checksum is not read.
  ASSERT_EQ(storage_.SeekTo(-static_cast<std::int64_t>(storage_.GetPosition())),
            -static_cast<std::int64_t>(20));
  // Clears the code left by the refused check, so that the second call starts without an error.
  Own().SetErrorCode(0);
  EXPECT_TRUE(Values().Verify(Own(), false));
}

TEST_F(RecordTest, ALengthFromADamagedRecordReadsOnlyWhatComes) {
  // Type 3 (REG_BINARY) with a claimed length of 0xFFFFFFFF, followed by two bytes only. The
  // claimed length must not be taken as the amount of data present.
  WriteRaw({3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'});
  ASSERT_TRUE(storage_.Reopen());
  RegistryValue read(win::REG_NONE, nullptr, 0, "Damaged");
  // The short read is end of file, which the apply side does not clear.
  EXPECT_FALSE(Values().Read(Own(), read, false, nullptr, ""));
  EXPECT_EQ(Own().GetErrorCode(), win::ERROR_HANDLE_EOF);
  // The two bytes that did arrive are not handed over as a shortened value.
  EXPECT_FALSE(read.HasData());
}

// Key records go through the error rules after every failed access: the store side without the
// row for invalid data.
TEST_F(RecordTest, ErrorRulesByCodeAndSide) {
  // For each side, true means the call succeeds despite the failed access and the status ends at
  // 0; false means the call fails and the code stays in the status.
  struct Case {
    win::DWORD code;
    bool store;
    bool apply;
  };
  // Access denied is forgiven on both sides and an invalid parameter on neither. The not-found
  // codes and a read fault are forgiven only when applying.
  const Case cases[] = {
      {win::ERROR_INVALID_DATA, false, true},   {0, true, true},
      {win::ERROR_ACCESS_DENIED, true, true},   {kNotSent, true, false},
      {win::ERROR_FILE_NOT_FOUND, false, true}, {win::ERROR_PATH_NOT_FOUND, false, true},
      {win::ERROR_READ_FAULT, false, true},     {win::ERROR_INVALID_PARAMETER, false, false},
  };
  const RegistryKey key("HKLM\\Software\\Vendor");
  for (const Case& c : cases) {
    RecordingLog log;
    MemoryStorage storage;
    storage.SetLog(&log);
    ASSERT_TRUE(storage.Create());
    storage.FailWrites(c.code);
    EXPECT_EQ(storage.GetKeyRecord()->Store(*storage.GetStatus(), key), c.store) << c.code;
    EXPECT_EQ(storage.GetStatus()->GetErrorCode(), c.store ? 0 : c.code) << c.code;
    // Forgiven or not, a failed write never counts as written.
    EXPECT_FALSE(storage.GetKeyRecord()->IsWritten());

    // Writing works again from here, so that the apply half has a sound record to reopen and only
    // its reads fail.
    storage.FailWrites(std::nullopt);
    storage.GetStatus()->SetErrorCode(0);
    ASSERT_TRUE(storage.GetKeyRecord()->Store(*storage.GetStatus(), key));
    ASSERT_TRUE(storage.Reopen());
    storage.FailReads(c.code);
    EXPECT_EQ(storage.GetKeyRecord()->Apply(*storage.GetStatus(), key), c.apply) << c.code;
    EXPECT_EQ(storage.GetStatus()->GetErrorCode(), c.apply ? 0 : c.code) << c.code;

    const std::vector<std::string> lines = log.lines();
    // The log is looked at after both sides have failed once with the same code, so exactly one
    // line means that only one of them reported it.
    if (c.code == win::ERROR_INVALID_DATA) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0], "\"" + key.GetName() + "\": " + SystemError(c.code).Message());
      EXPECT_EQ(log.levels()[0], 0);
    } else {
      EXPECT_TRUE(lines.empty()) << c.code;
    }
  }
}

// Shows that success and IsWritten() are separate answers: the store returns true with a clean
// status, but the record is incomplete and must not be counted as written.
TEST_F(RecordTest, AFailedTailIsClearedButNotWritten) {
  // Type, length and data (12 bytes) go out; the continuation does not.
  storage_.FailWrites(kNotSent, 12);
  EXPECT_TRUE(Values().StoreRegistryValue(Own(), RegistryValue(win::DWORD{1}, "One"), false, ""));
  EXPECT_FALSE(Values().IsWritten());
  EXPECT_FALSE(Own().HasError());

  // A failed write of the type is a failure whatever the code.
  storage_.FailWrites(kNotSent, 0);
  EXPECT_FALSE(Values().StoreRegistryValue(Own(), RegistryValue(win::DWORD{1}, "One"), false, ""));
}

// Stored through the storing map, read back through the reading map when asked.
TEST_F(RecordTest, MappedValuesGoThroughTheRecordsMaps) {
  PathMapPtr map(new TablePathMap);
  // The pointer is to the general map type, so the cast is needed to reach AddRow().
  static_cast<TablePathMap&>(*map).AddRow("C:\\Data", "E:\\Data");
  storage_.SetPathMap(map);
  ASSERT_TRUE(
      Values().StoreRegistryValue(Own(), RegistryValue("C:\\Data\\a", "A", win::REG_SZ), true, ""));
  ASSERT_TRUE(Values().StoreRegistryValue(Own(), RegistryValue("C:\\Data\\b", "B", win::REG_SZ),
                                          false, ""));
  ASSERT_TRUE(storage_.Reopen());
  // The first record was mapped while storing, so a plain read already gives E:\Data\a. The second
  // was stored as C:\Data\b and becomes E:\Data\b only because this read asks for mapping.
  for (const auto& [mapped, expected] :
       {std::pair{false, "E:\\Data\\a"}, std::pair{true, "E:\\Data\\b"}}) {
    RegistryValue read(win::REG_NONE, nullptr, 0, "Value");
    ASSERT_TRUE(Values().Read(Own(), read, mapped, nullptr, ""));
    EXPECT_EQ(read.GetString(), expected);
  }
}

class RecordMachineTest : public engine_testing::EngineMachineTest {
 protected:
  void SetUp() override {
    // The base prepares the machine first; an override that left this call out would run the tests
    // without that set-up.
    EngineMachineTest::SetUp();
    storage_.SetLog(&log_);
    ASSERT_TRUE(storage_.Create());
  }

  RecordingLog log_;
  MemoryStorage storage_;
};

// The option counts in units of 1024 bytes and the limit is inclusive: with 1 set, 1024 bytes are
// stored and 1025 are not.
TEST_F(RecordMachineTest, SizeLimitFromTheOption) {
  ASSERT_TRUE(Manager().SetIntOption(option_names::kMaxAllowedValueSizeKb, 1, true));
  ValueRecord& record = *storage_.GetValueRecord();
  Status& status = *storage_.GetStatus();
  const Bytes at_limit(1024, 'x');
  ASSERT_TRUE(record.StoreRegistryValue(
      status, RegistryValue(win::REG_BINARY, at_limit.data(), 1024, "AtLimit"), false, ""));
  EXPECT_TRUE(record.IsWritten());
  // 1036 is 4 for the type, 4 for the length, 1024 of data and 4 for the continuation.
  EXPECT_EQ(storage_.GetData().size(), 1036u);
  EXPECT_TRUE(log_.lines().empty());

  const Bytes over(1025, 'x');
  // A value over the limit is skipped, not failed: the call returns true, the status stays clean,
  // the storage does not grow, and one log line names the value.
  EXPECT_TRUE(record.StoreRegistryValue(
      status, RegistryValue(win::REG_BINARY, over.data(), 1025, "Over"), false, ""));
  EXPECT_FALSE(record.IsWritten());
  EXPECT_FALSE(status.HasError());
  EXPECT_EQ(storage_.GetData().size(), 1036u);
  EXPECT_EQ(log_.lines(), std::vector<std::string>{"\"Over\": " +
                                                   SystemError(win::ERROR_INVALID_DATA).Message()});
}

TEST_F(RecordMachineTest, AnUnsetLimitKeepsEveryValue) {
  // Zero means no limit, not a limit of zero bytes.
  ASSERT_TRUE(Manager().SetIntOption(option_names::kMaxAllowedValueSizeKb, 0, true));
  const Bytes big(70000, 'x');
  ASSERT_TRUE(storage_.GetValueRecord()->StoreRegistryValue(
      *storage_.GetStatus(), RegistryValue(win::REG_BINARY, big.data(), 70000, "Big"), false, ""));
  EXPECT_TRUE(storage_.GetValueRecord()->IsWritten());
}

TEST_F(RecordMachineTest, IniAndEnvironmentValuesReachTheMachine) {
  const FilePath ini("C:\\WINDOWS\\app.ini");
  IniValue source(ini, "Main", "Folder");
  source.SetString("C:\\Data");
  EnvironmentValue variable("HKEU\\EDITOR");
  ASSERT_TRUE(variable.SetString("notepad.exe"));
  ValueRecord& record = *storage_.GetValueRecord();
  ASSERT_TRUE(record.StoreIniValue(*storage_.GetStatus(), source, false, ""));
  ASSERT_TRUE(record.StoreEnvironmentValue(*storage_.GetStatus(), variable, false, ""));
  ASSERT_TRUE(record.StoreRegistryValue(*storage_.GetStatus(),
                                        RegistryValue(win::DWORD{3}, "Number"), false, ""));
  // The originals are removed so that what is found later can only have come from the records.
  ASSERT_TRUE(source.Delete());
  ASSERT_TRUE(variable.Delete());

  ASSERT_TRUE(storage_.Reopen());
  ValueRecord& reader = *storage_.GetValueRecord();
  // The target uses another section than the source, which shows that the destination comes from
  // the object passed in and not from the record.
  IniValue target(ini, "Other", "Folder");
  ASSERT_TRUE(reader.ApplyIniValue(*storage_.GetStatus(), target, false, nullptr, ""));
  EnvironmentValue restored("HKEU\\EDITOR");
  ASSERT_TRUE(reader.ApplyEnvironmentValue(*storage_.GetStatus(), restored, false, nullptr, ""));
  // A DWORD is no INI text: nothing is written.
  IniValue number(ini, "Main", "Number");
  EXPECT_FALSE(reader.ApplyIniValue(*storage_.GetStatus(), number, false, nullptr, ""));

  // New objects are used for the checks, so the values are looked up again and not taken from the
  // ones that were applied.
  EXPECT_EQ(IniValue(ini, "Other", "Folder").GetString(), "C:\\Data");
  EXPECT_FALSE(IniValue(ini, "Main", "Number").Exists());
  EXPECT_EQ(EnvironmentValue("HKEU\\EDITOR").GetString(), "notepad.exe");
}

// Applied mapped: the data and, without an override, the name (a value named by a path).
TEST_F(RecordMachineTest, AppliedMappedValueMapsDataAndName) {
  PathMapPtr map(new TablePathMap);
  static_cast<TablePathMap&>(*map).AddRow("C:\\Data", "E:\\Data");
  ValueRecord& record = *storage_.GetValueRecord();
  // Two equal records are stored because each apply below uses up one.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(record.StoreRegistryValue(
        *storage_.GetStatus(), RegistryValue("C:\\Data\\x.dll", "", win::REG_SZ), false, ""));
  }
  ASSERT_TRUE(storage_.Reopen());
  // The map is set only after storing, so the records hold the C: path and the mapping happens on
  // apply.
  storage_.SetPathMap(map);
  RegistryKey key("HKLM\\Software\\SharedDLLs");
  ASSERT_TRUE(key.Create());
  ValueRecord& reader = *storage_.GetValueRecord();
  ASSERT_TRUE(reader.ApplyRegistryValue(*storage_.GetStatus(), key, "C:\\Data\\x.dll", std::nullopt,
                                        true, nullptr, ""));
  // With an override, the name passed in, y.dll, is not used at all, and the override itself is
  // taken unmapped.
  ASSERT_TRUE(reader.ApplyRegistryValue(*storage_.GetStatus(), key, "C:\\Data\\y.dll",
                                        std::string("Kept"), true, nullptr, ""));
  // Both values hold the mapped x.dll path, as the data comes from the record whatever name it is
  // put under.
  for (const char* name : {"E:\\Data\\x.dll", "Kept"}) {
    auto found = key.FindValue(name);
    ASSERT_TRUE(found != key.EndValues()) << name;
    EXPECT_EQ(found->GetString(), "E:\\Data\\x.dll") << name;
  }
}

// The unmapped counterpart of the test above: the passed name serves when there is no override,
// and the second apply under "Old" leaves "Home" in place.
TEST_F(RecordMachineTest, RegistryValueAppliedUnderItsNameOrTheOverride) {
  ValueRecord& record = *storage_.GetValueRecord();
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(record.StoreRegistryValue(
        *storage_.GetStatus(), RegistryValue("C:\\Tools", "Home", win::REG_SZ), false, ""));
  }
  ASSERT_TRUE(storage_.Reopen());
  RegistryKey key("HKCU\\Software\\Vendor");
  ASSERT_TRUE(key.Create());
  ValueRecord& reader = *storage_.GetValueRecord();
  ASSERT_TRUE(reader.ApplyRegistryValue(*storage_.GetStatus(), key, "Home", std::nullopt, false,
                                        nullptr, ""));
  ASSERT_TRUE(reader.ApplyRegistryValue(*storage_.GetStatus(), key, "Home", std::string("Old"),
                                        false, nullptr, ""));
  for (const char* name : {"Home", "Old"}) {
    auto found = key.FindValue(name);
    ASSERT_TRUE(found != key.EndValues()) << name;
    EXPECT_EQ(found->GetString(), "C:\\Tools");
  }
}

}  // namespace
