#include "shared/files/memory_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/win/error.h"
#include "platform/win/tests/test_machine.h"

namespace {

class MemoryFileTest : public ::testing::Test {
 protected:
  std::string HostText(const char* name) {
    std::ifstream in(machine_.c() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  win::testing::TestMachine machine_;
};

constexpr win::DWORD kReadWrite = win::GENERIC_READ | win::GENERIC_WRITE;

TEST_F(MemoryFileTest, MapsWritesFlushesGrowsAndCuts) {
  machine_.WriteFile(machine_.c() / "data.bin", std::string(100, 'a'));
  MemoryFile file("C:\\data.bin", kReadWrite, nullptr, 0, 0, win::OPEN_EXISTING, nullptr, 0, 0, 0,
                  0, 0);
  EXPECT_EQ(file.GetSize(), 100u);
  EXPECT_EQ(file.GetViewSize(), 100u);
  std::memcpy(file.GetAddress(), "hello", 5);
  EXPECT_TRUE(file.Flush());
  EXPECT_EQ(HostText("data.bin").substr(0, 6), "helloa");

  file.SetSize(300);
  EXPECT_EQ(file.GetSize(), 300u);
  static_cast<char*>(file.GetAddress())[299] = 'z';
  EXPECT_TRUE(file.Flush());
  EXPECT_EQ(HostText("data.bin").size(), 300u);
  EXPECT_EQ(HostText("data.bin").back(), 'z');
  EXPECT_EQ(std::memcmp(file.GetAddress(), "hello", 5), 0);

  file.SetSize(40);
  win::DWORD high = 1;
  EXPECT_EQ(file.GetFileSize(&high), 40u);
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(HostText("data.bin"), "hello" + std::string(35, 'a'));

  // A copy has handles and a view of its own on the same bytes.
  MemoryFile copy(file);
  EXPECT_NE(copy.GetAddress(), file.GetAddress());
  std::memcpy(copy.GetAddress(), "HE", 2);
  EXPECT_TRUE(copy.Flush(copy.GetAddress(), 2));
  EXPECT_EQ(HostText("data.bin").substr(0, 5), "HEllo");
}

TEST_F(MemoryFileTest, PagingFileMappingsAreSharedByName) {
  MemoryFile first(nullptr, kReadWrite, nullptr, 0, 0, 0, "vrnl-shared-block", 4096, 0, 0, 0, 0);
  EXPECT_EQ(first.GetSize(), 4096u);
  std::memcpy(first.GetAddress(), "ping", 5);
  MemoryFile second(nullptr, kReadWrite, nullptr, 0, 0, 0, "vrnl-shared-block", 4096, 0, 0, 0, 0);
  EXPECT_STREQ(static_cast<const char*>(second.GetAddress()), "ping");
  EXPECT_THROW(first.SetSize(8192), FileMemFileException);
}

TEST_F(MemoryFileTest, FailuresThrowTheStepAndItsError) {
  try {
    MemoryFile file("C:\\missing.bin", win::GENERIC_READ, nullptr, 0, 0, win::OPEN_EXISTING,
                    nullptr, 0, 0, 0, 0, 0);
    FAIL() << "opened a missing file";
  } catch (const FileMemFileException& e) {
    EXPECT_EQ(e.GetError(), win::ERROR_FILE_NOT_FOUND);
  }
  machine_.WriteFile(machine_.c() / "empty.bin", "");
  EXPECT_THROW(MemoryFile("C:\\empty.bin", win::GENERIC_READ, nullptr, 0, 0, win::OPEN_EXISTING,
                          nullptr, 0, 0, 0, 0, 0),
               MapMemFileException);
}

}  // namespace
