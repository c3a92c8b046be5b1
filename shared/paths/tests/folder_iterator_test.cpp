#include "shared/paths/folder_iterator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/machine/machine_setup.h"
#include "platform/win/error.h"
#include "platform/win/tests/test_machine.h"
#include "shared/paths/file_find_data.h"
#include "shared/time/system_file_time.h"
#include "shared/time/system_time.h"

namespace {

class BigFilesOnly : public TFind<FolderIterator::Results> {
 public:
  bool Matches(const FolderIterator::Results& results) const override {
    return results.GetFileSize() > 2;
  }
};

std::vector<std::string> Names(FolderIterator it) {
  std::vector<std::string> names;
  for (; it.IsValid(); ++it)
    names.push_back(it->GetFileName());
  return names;
}

class FolderIteratorTest : public ::testing::Test {
 protected:
  FolderIteratorTest() : machine_(machine::MachineTraits{}) {
    auto folder = machine_.c() / "walk";
    machine_.WriteFile(folder / "a.txt", "1");
    machine_.WriteFile(folder / "b.dat", "12345");
    machine_.WriteFile(folder / "c.txt", "123");
    std::filesystem::create_directories(folder / "sub");
    std::filesystem::create_directories(machine_.c() / "empty");
  }
  win::testing::TestMachine machine_;
};

TEST_F(FolderIteratorTest, WalksFiltersAndCopies) {
  EXPECT_EQ(Names(FolderIterator(FilePath("C:\\walk"))),
            (std::vector<std::string>{"a.txt", "b.dat", "c.txt", "sub"}));
  EXPECT_EQ(Names(FolderIterator(FilePath("C:\\walk\\*.txt"), false)),
            (std::vector<std::string>{"a.txt", "c.txt"}));
  EXPECT_EQ(Names(FolderIterator(FilePath("C:\\walk"), true, nullptr, false)),
            (std::vector<std::string>{".", "..", "a.txt", "b.dat", "c.txt", "sub"}));
  FolderIterator::Filter filter(new BigFilesOnly);
  EXPECT_EQ(Names(FolderIterator(FilePath("C:\\walk"), true, nullptr, true, filter)),
            (std::vector<std::string>{"b.dat", "c.txt"}));

  FolderIterator it(FilePath("C:\\walk"));
  ASSERT_TRUE(it.IsValid());
  EXPECT_EQ(it->GetFilePath().GetString(), "C:\\walk\\a.txt");
  EXPECT_EQ(it->GetFolder().GetString(), "C:\\walk");
  EXPECT_EQ(it.GetLastError().GetError(), 0u);
  ++it;
  EXPECT_EQ(it->GetFileSize(), 5u);
  EXPECT_NE(
      static_cast<std::uint64_t>(it->GetFileTimes().Time(Talvora::SystemFileTime::kLastWriteTime)),
      0u);
  FolderIterator copy(it);
  EXPECT_EQ(copy->GetFileName(), "b.dat");
  ++copy;
  EXPECT_EQ(copy->GetFileName(), "c.txt");
  EXPECT_EQ(it->GetFileName(), "b.dat");

  // Borrowed results are the caller's.
  FolderIterator::Results mine;
  FolderIterator borrowing(FilePath("C:\\walk\\c*"), false, &mine);
  EXPECT_EQ(mine.GetFileName(), "c.txt");
  ++borrowing;
  EXPECT_FALSE(borrowing.IsValid());
  EXPECT_FALSE(mine.IsValid());
  EXPECT_EQ(borrowing.GetLastError().GetError(), win::ERROR_NO_MORE_FILES);
}

TEST_F(FolderIteratorTest, EndsAndFailuresLeaveTheIteratorInvalid) {
  FolderIterator empty(FilePath("C:\\empty"));
  EXPECT_FALSE(empty.IsValid());
  EXPECT_EQ(empty.GetLastError().GetError(), win::ERROR_NO_MORE_FILES);
  FolderIterator missing(FilePath("C:\\missing"));
  EXPECT_FALSE(missing.IsValid());
  EXPECT_EQ(missing.GetLastError().GetError(), win::ERROR_PATH_NOT_FOUND);
  FolderIterator too_long(FilePath("C:\\" + std::string(400, 'x')));
  EXPECT_FALSE(too_long.IsValid());
  EXPECT_NE(too_long.GetLastError().GetError(), 0u);
  FolderIterator ended(empty);
  EXPECT_FALSE(ended.IsValid());
}

TEST_F(FolderIteratorTest, DriveRootsAndFoundRecords) {
  machine_.Link('r', "../drive_c/walk");
  FolderIterator root(FilePath("R:"), true);
  ASSERT_TRUE(root.IsValid());
  EXPECT_EQ(root->GetFolder().GetString(), "R:\\");
  EXPECT_EQ(root->GetFilePath().GetString(), "R:\\a.txt");

  win::WIN32_FIND_DATAA data{};
  std::strcpy(data.cFileName, "x.txt");
  FolderIterator::Results made(FilePath("C:\\dir\\*"), data);
  EXPECT_EQ(made.GetFilePath().GetString(), "C:\\dir\\x.txt");

  FileFindData found;
  EXPECT_FALSE(found.IsValid());
  std::strcpy(found.cFileName, "y.txt");
  found.SetFolder("C:\\dir");
  EXPECT_TRUE(found.IsValid());
  EXPECT_EQ(found.GetFullPath(), "C:\\dir\\y.txt");
}

}  // namespace
