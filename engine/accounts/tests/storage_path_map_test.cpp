/*
 * Checks the order in which StoragePathMap asks its two sources: the storage resolves a path
 * first, and the inner map then sees the resolved form. ResolvingStorage answers from a table, and
 * TablePathMap records its calls, so both the result and the flags handed on can be checked.
 */
#include "engine/accounts/storage_path_map.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/accounts/tests/table_path_map.h"
#include "engine/testing/memory_storage.h"
#include "platform/win/tests/test_machine.h"

namespace {

// A storage that resolves a few paths itself, as the live machine does through its database.
class ResolvingStorage : public MemoryStorage {
 public:
  FilePath ResolvePath(const FilePath& path) override {
    auto found = resolutions.find(path.GetString());
    return found == resolutions.end() ? path : FilePath(found->second);
  }
  std::map<std::string, std::string> resolutions;
};

TEST(StoragePathMapTest, TheStorageResolvesFirstAndTheInnerMapOnlyOnTheSameDrive) {
  win::testing::TestMachine machine;
  ResolvingStorage storage;
  // The first entry stays on drive C, so the inner map goes on from c:\Real\a to D:\Moved\a, its
  // row matching without regard to case. The second leaves the drive for a share, and that answer
  // is final.
  storage.resolutions = {{"C:\\Alias\\a", "c:\\Real\\a"}, {"C:\\Net\\b", "\\\\srv\\share\\b"}};
  ShareableReferenceCounterPtr<TablePathMap> inner(new TablePathMap);
  inner->AddRow("C:\\Real", "D:\\Moved");
  inner->AddRow("C:\\Plain", "D:\\Plain");
  PathMapPtr map(new StoragePathMap(storage, inner));

  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"C:\\Alias\\a", "D:\\Moved\\a"},
      {"C:\\Plain\\x", "D:\\Plain\\x"},
      {"C:\\Net\\b", "\\\\srv\\share\\b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(map->MapPath(FilePath(c.path), true, false, false).GetString(), c.expected) << c.path;
  // Two calls for three paths: the share never reached the inner map. The recorded call has
  // expand_variables set although the caller passed false.
  ASSERT_EQ(inner->GetCallCount(), 2);
  EXPECT_EQ(inner->GetCalls()[0].path, "c:\\Real\\a");
  EXPECT_TRUE(inner->GetCalls()[0].check_and_shorten);
  EXPECT_TRUE(inner->GetCalls()[0].expand_variables);

  // Without an inner map the storage's answer is returned as it is.
  PathMapPtr alone(new StoragePathMap(storage, PathMapPtr()));
  EXPECT_EQ(alone->MapPath(FilePath("C:\\Alias\\a"), false, false, true).GetString(),
            "c:\\Real\\a");
}

}  // namespace
