/*
 * Checks that a table of loaded hives, written to a file and read back, lists just those whose
 * loading process still runs. A process is known by its id together with its start time, since the
 * host can give an id out again.
 */
#include "platform/machine/hive_mounts.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace machine {
namespace {

TEST(HiveMountTableTest, HivesStayLoadedOnlyWhileTheirLoaderRuns) {
  auto dir =
      std::filesystem::temp_directory_path() / ("hive_mounts_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  pid_t child = ::fork();
  if (child == 0)
    ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const ProcessKey self = LookupProcessKey(::getpid());
  const struct {
    const char* name;
    ProcessKey process;
    bool listed;
  } cases[] = {
      {"Mine", self, true},
      {"Ended", {child, self.start_time}, false},
      // An id the host gave again to a later process: the hive of the process that ended with
      // it is not kept loaded.
      {"Reused", {self.pid, self.start_time + 1}, false},
  };
  // One object writes and another reads, so the entries must come from the file and not from
  // memory.
  HiveMountTable table(dir / "registry-hives");
  std::vector<HiveMount> written;
  for (const auto& c : cases) {
    written.push_back(
        {'U', std::u16string(c.name, c.name + std::strlen(c.name)), dir / c.name, c.process});
  }
  ASSERT_TRUE(table.Write(written));
  auto read = HiveMountTable(dir / "registry-hives").Read();
  // The folder goes before the checks, so a failed assertion that ends the test leaves nothing
  // behind.
  std::filesystem::remove_all(dir);
  for (const auto& c : cases) {
    std::u16string name(c.name, c.name + std::strlen(c.name));
    bool listed = std::any_of(read.begin(), read.end(),
                              [&](const HiveMount& mount) { return mount.name == name; });
    EXPECT_EQ(listed, c.listed) << c.name;
  }
  // The lines below index the first entry, which an empty result does not have.
  ASSERT_FALSE(read.empty());
  EXPECT_EQ(read[0].process, self);
  EXPECT_EQ(read[0].file, dir / "Mine");
}

}  // namespace
}  // namespace machine
