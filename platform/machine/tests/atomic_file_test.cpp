/*
 * Exercises file replacement through temporaries. Writing twice leaves the second text alone in
 * its folder, a write below a plain file fails with errno set, and cleanup deletes a temporary
 * once the process named in it has ended. The tests share a fixture that gives them a folder of
 * their own and deletes it afterwards.
 */
#include "platform/machine/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace machine {
namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("atomic_file_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The folder is cleared but not created, so the first write in a test has to make its parent
    // folders itself.
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path dir_;
};

TEST_F(AtomicFileTest, ReplacesTheFileAndLeavesNothingBeside) {
  auto file = dir_ / "state" / "table.ini";
  ASSERT_TRUE(WriteFileAtomically(file, "first\n"));
  ASSERT_TRUE(WriteFileAtomically(file, "second\n"));
  EXPECT_EQ(Read(file), "second\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()),
                          std::filesystem::directory_iterator()),
            1);
  // A file where the folder should be: the write fails and says why.
  std::ofstream(dir_ / "plain") << "x";
  // Cleared first, so that a non-zero value afterwards can only have been set since this point.
  errno = 0;
  EXPECT_FALSE(WriteFileAtomically(dir_ / "plain" / "table.ini", "x"));
  EXPECT_NE(errno, 0);
}

TEST_F(AtomicFileTest, LeftoversOfDeadWritersGoOthersStay) {
  std::filesystem::create_directories(dir_);
  // The child exits at once and waitpid reaps it. Unreaped it would stay a zombie, and its id
  // would still count as taken.
  pid_t child = ::fork();
  if (child == 0)
    ::_exit(0);
  ::waitpid(child, nullptr, 0);
  auto file = dir_ / "system.reg";
  const struct {
    std::string name;
    bool stays;
  } cases[] = {
      {"system.reg.tmp" + std::to_string(child) + ".0", false},
      {"system.reg.tmp" + std::to_string(::getpid()) + ".3", true},
      {"system.reg.tmpx", true},
      {"user.reg.tmp" + std::to_string(child) + ".0", true},
      {"system.reg", true},
  };
  for (const auto& c : cases)
    std::ofstream(dir_ / c.name) << "x";
  RemoveStaleTemporaries(file);
  for (const auto& c : cases)
    EXPECT_EQ(std::filesystem::exists(dir_ / c.name), c.stays) << c.name;
}

}  // namespace
}  // namespace machine
