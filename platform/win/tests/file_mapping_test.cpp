#include "platform/win/file_mapping.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/tests/test_machine.h"

namespace win {
namespace {

class FileMappingTest : public ::testing::Test {
 protected:
  testing::TestMachine machine_;
};

TEST_F(FileMappingTest, FileMappingsReadWriteAndGrowTheFile) {
  HANDLE file = CreateFile("C:\\catalog.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);

  HANDLE mapping = CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, 100000, nullptr);
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(GetFileSize(file, nullptr), 100000u);
  auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  std::memcpy(view + 99990, "tail", 4);
  EXPECT_TRUE(FlushViewOfFile(view + 99990, 4));
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 4096, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MAPPED_ALIGNMENT);
  auto* second = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 65536, 0));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(std::string(second + 99990 - 65536, 4), "tail");
  // The views keep the mapping and the file alive.
  CloseHandle(mapping);
  CloseHandle(file);
  EXPECT_EQ(std::string(view + 99990, 4), "tail");
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_TRUE(UnmapViewOfFile(second));
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);

  HANDLE reader = CreateFile("C:\\catalog.bin", GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  SetFilePointer(reader, 99990, nullptr, FILE_BEGIN);
  char text[4];
  DWORD read = 0;
  ReadFile(reader, text, 4, &read, nullptr);
  EXPECT_EQ(std::string(text, read), "tail");
  EXPECT_EQ(CreateFileMapping(reader, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  HANDLE read_only = CreateFileMapping(reader, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(read_only, nullptr);
  EXPECT_EQ(MapViewOfFile(read_only, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(read_only);
  CloseHandle(reader);
}

TEST_F(FileMappingTest, NamedMappingsAreSharedBetweenProcesses) {
  HANDLE mapping =
      CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "Local\\Channel");
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  std::strcpy(view, "from parent");

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HANDLE other = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, "Channel");
    auto* seen = static_cast<char*>(MapViewOfFile(other, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    bool ok = seen && std::string(seen) == "from parent";
    if (seen)
      std::strcpy(seen, "from child");
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_STREQ(view, "from child");

  // Creating it again opens the same memory; names are case-sensitive.
  HANDLE again =
      CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "Channel");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(OpenFileMapping(FILE_MAP_READ, FALSE, "channel"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  CloseHandle(again);

  UnmapViewOfFile(view);
  CloseHandle(mapping);
  // Once nobody holds it, the name is gone and a new mapping starts empty.
  EXPECT_EQ(OpenFileMapping(FILE_MAP_READ, FALSE, "Channel"), nullptr);
  HANDLE fresh =
      CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "Channel");
  auto* empty = static_cast<char*>(MapViewOfFile(fresh, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], '\0');
  UnmapViewOfFile(empty);
  CloseHandle(fresh);
}

}  // namespace
}  // namespace win
