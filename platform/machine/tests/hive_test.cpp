/*
 * Checks how a hive is kept on disk as a text file with a journal beside it. Commit, called inside
 * a WriteScope, adds a change to the journal, Sync brings an object's tree up to date with the
 * disk, and Fold moves the journal's changes into the file and removes the journal. Several Hive
 * objects on one file take the part of separate processes. Other tests cover a file that does not
 * parse, a journal cut off in the middle of an entry, and repeated replay.
 */
#include "platform/machine/hive.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/machine/file_lock.h"
#include "platform/machine/hive_change.h"

namespace machine {
namespace {

class HiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("hive_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    file_ = dir_ / "system.reg";
    // The lock file lies inside dir_, so the folder has to be created before it.
    lock_ = std::make_unique<FileLock>(dir_ / ".registry.lock");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  static HiveChange SetDword(KeyPath path, std::u16string name, std::uint8_t number) {
    HiveChange change;
    change.kind = HiveChange::Kind::kSetValue;
    // File times count units of 100 nanoseconds, so ten million make a second. Number 3 gives a
    // time three seconds after the Unix epoch and the data bytes 3, 0, 0, 0.
    change.time = kUnixEpochFileTime + 10000000ULL * number;
    change.path = std::move(path);
    change.value = {std::move(name), 4, {number, 0, 0, 0}};
    return change;
  }

  std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path dir_;
  std::filesystem::path file_;
  std::unique_ptr<FileLock> lock_;
};

TEST_F(HiveTest, ChangesReachOtherReadersThroughTheJournalAndFoldIntoTheFile) {
  // A lock object of its own on the same lock file sets the reader apart from the writer, as
  // another process would be.
  FileLock other_lock(dir_ / ".registry.lock");
  Hive writer(file_, lock_.get(), HiveHeader{});
  Hive reader(file_, &other_lock, HiveHeader{});
  // Neither the file nor the journal exists yet, and that counts as an empty hive, not as an
  // error.
  ASSERT_TRUE(reader.Sync());
  {
    Hive::WriteScope scope(writer);
    ASSERT_TRUE(scope.ok());
    ASSERT_TRUE(writer.Commit(SetDword({u"Software", u"A"}, u"One", 1)));
    ASSERT_TRUE(writer.Commit(SetDword({u"Software", u"B"}, u"Two", 2)));
  }
  // Committing touches the journal alone; the hive file first appears when someone folds.
  EXPECT_FALSE(std::filesystem::exists(file_));
  EXPECT_TRUE(std::filesystem::exists(writer.journal()));
  ASSERT_TRUE(reader.Sync());
  ASSERT_NE(reader.root().Find({u"software", u"a"}), nullptr);
  EXPECT_EQ(reader.root().Find({u"Software", u"B"})->FindValue(u"two")->data[0], 2);

  // The reader folds; the writer then reads the new file and keeps going.
  ASSERT_TRUE(reader.Fold());
  EXPECT_FALSE(std::filesystem::exists(writer.journal()));
  {
    // The writer's tree dates from before the reader's fold, and the journal it wrote to is gone.
    // The new change has to go on top of the folded file, or One and Two would be lost at the next
    // fold.
    Hive::WriteScope scope(writer);
    ASSERT_TRUE(writer.Commit(SetDword({u"Software", u"A"}, u"Three", 3)));
  }
  ASSERT_TRUE(writer.Fold());
  EXPECT_FALSE(std::filesystem::exists(writer.journal()));

  // Starts with no state in memory, so it shows what the file alone holds: One and Three under A,
  // and the same tree as the writer's.
  Hive fresh(file_, lock_.get(), HiveHeader{});
  ASSERT_TRUE(fresh.Sync());
  const RegKey* a = fresh.root().Find({u"Software", u"A"});
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->values().size(), 2u);
  EXPECT_TRUE(fresh.root().SameContent(writer.root()));
}

TEST_F(HiveTest, AGarbledHiveIsNeverWrittenOver) {
  const std::string garbled =
      "WINE REGISTRY Version 2\n\n[Software] 1\n\"Good\"=dword:00000001\n\"Bad\"=hex:zz\n";
  std::ofstream(file_) << garbled;
  Hive hive(file_, lock_.get(), HiveHeader{});
  EXPECT_FALSE(hive.Sync());
  EXPECT_EQ(hive.error(), file_.string() + ":5: unexpected text after the value data");
  {
    Hive::WriteScope scope(hive);
    EXPECT_FALSE(scope.ok());
    EXPECT_FALSE(hive.Commit(SetDword({u"Software"}, u"New", 1)));
  }
  // Passing true does not get past the failed read either, and the file must keep its exact bytes.
  EXPECT_FALSE(hive.Fold(true));
  EXPECT_EQ(Read(file_), garbled);
  EXPECT_FALSE(std::filesystem::exists(hive.journal()));
}

TEST_F(HiveTest, AHalfWrittenJournalEntryIsSkippedThenDropped) {
  Hive hive(file_, lock_.get(), HiveHeader{});
  {
    Hive::WriteScope scope(hive);
    ASSERT_TRUE(hive.Commit(SetDword({u"K"}, u"One", 1)));
  }
  // A process died in the middle of appending an entry.
  std::ofstream(hive.journal(), std::ios::app) << "=1 [K] \"Two\"=dwo";
  Hive reader(file_, lock_.get(), HiveHeader{});
  ASSERT_TRUE(reader.Sync());
  EXPECT_EQ(reader.root().Find({u"K"})->values().size(), 1u);
  {
    // The cut-off entry has no line end, so a new one appended straight after it would run into
    // the same line and could not be read back. It has to go before Three is written.
    Hive::WriteScope scope(reader);
    ASSERT_TRUE(reader.Commit(SetDword({u"K"}, u"Three", 3)));
  }
  // This object last saw the journal before the cut-off text was added and dropped again, and must
  // still arrive at One followed by Three.
  ASSERT_TRUE(hive.Sync());
  const RegKey* key = hive.root().Find({u"K"});
  ASSERT_EQ(key->values().size(), 2u);
  EXPECT_EQ(key->value(1).name, u"Three");
}

TEST_F(HiveTest, ReplayingAJournalTwiceGivesTheSameTree) {
  std::vector<HiveChange> changes;
  HiveChange create;
  create.kind = HiveChange::Kind::kCreateKey;
  create.time = kUnixEpochFileTime;
  create.path = {u"A", u"B"};
  create.class_name = u"cls";
  changes.push_back(create);
  changes.push_back(SetDword({u"A", u"B"}, u"V", 1));
  HiveChange remove;
  remove.kind = HiveChange::Kind::kDeleteKey;
  remove.time = kUnixEpochFileTime + 5;
  // Deleting A takes A\B and its value along; the next change brings A back by setting a value in
  // A\C.
  remove.path = {u"A"};
  changes.push_back(remove);
  changes.push_back(SetDword({u"A", u"C"}, u"W", 2));
  HiveChange drop_value;
  drop_value.kind = HiveChange::Kind::kDeleteValue;
  drop_value.time = kUnixEpochFileTime + 7;
  drop_value.path = {u"A", u"C"};
  // Lower case, where the value was set as W, so the deletion has to match without regard to case.
  drop_value.value.name = u"w";
  changes.push_back(drop_value);

  RegKey once(u""), twice(u"");
  // One tree gets the changes once, the other twice, as happens when a journal is replayed over a
  // file that already contains its changes. In the second pass A\B is created and deleted again,
  // and A\C is deleted with A and then set anew.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& change : changes) {
      // The change goes through its text form, without the last character that FormatChange puts
      // at its end.
      auto parsed = ParseChange(FormatChange(change).substr(0, FormatChange(change).size() - 1));
      if (pass == 0)
        ApplyChange(once, parsed);
      ApplyChange(twice, parsed);
    }
  }
  // A third pass, this time with the changes as built and not as parsed, so a difference between
  // the two forms would show in the comparison.
  for (const auto& change : changes)
    ApplyChange(twice, change);
  EXPECT_TRUE(once.SameContent(twice));
  EXPECT_EQ(once.Find({u"A", u"B"}), nullptr);
  ASSERT_NE(once.Find({u"A", u"C"}), nullptr);
  // Removing the last value leaves the key itself in place.
  EXPECT_TRUE(once.Find({u"A", u"C"})->values().empty());
}

}  // namespace
}  // namespace machine
