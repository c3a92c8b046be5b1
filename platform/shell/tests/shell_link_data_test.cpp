#include "platform/shell/shell_link_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace win {
namespace {

std::vector<std::uint8_t> GoldenBytes() {
  std::ifstream in(VRNL_SOURCE_DIR "/platform/shell/tests/data/golden.lnk", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ShellLinkDataTest, GoldenFileLoadsEveryField) {
  auto bytes = GoldenBytes();
  ASSERT_FALSE(bytes.empty());
  auto link = ParseShellLink(bytes);
  ASSERT_TRUE(link);
  EXPECT_EQ(ShellLinkTargetPath(*link), "C:\\Tools\\tool.exe");
  ASSERT_TRUE(link->id_list);
  EXPECT_EQ(IDListPath(*link->id_list), "C:\\Tools\\tool.exe");
  EXPECT_EQ(link->arguments, "/quiet \"D:\\Data\\in.txt\"");
  EXPECT_EQ(link->working_dir, "C:\\Tools");
  EXPECT_EQ(link->icon_location, "C:\\Windows\\system32\\shell32.dll");
  EXPECT_EQ(link->icon_index, 3);
  EXPECT_EQ(link->show_command, 7u);
  EXPECT_EQ(link->hot_key, 0x0654);
  EXPECT_EQ(link->file_size, 0x1234u);
  EXPECT_FALSE(link->name);
  ASSERT_TRUE(link->link_info);
  EXPECT_EQ(link->link_info->volume_label, "SYSTEM");
  EXPECT_EQ(link->link_info->drive_serial, 0x1A2B3C4Du);
  EXPECT_EQ(link->extra_data.size(), 16u);
}

TEST(ShellLinkDataTest, WrittenFileReadsBackWithExtraDataKept) {
  auto link = ParseShellLink(GoldenBytes());
  ASSERT_TRUE(link);
  link->arguments = "/x";
  link->name = "Tool \xE9";  // an ANSI character beyond ASCII survives the UTF-16 form
  link->icon_index = -1;
  auto bytes = SerializeShellLink(*link);
  auto again = ParseShellLink(bytes);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->arguments, "/x");
  EXPECT_EQ(again->name, "Tool \xE9");
  EXPECT_EQ(again->icon_index, -1);
  EXPECT_EQ(again->working_dir, link->working_dir);
  EXPECT_EQ(again->extra_data, link->extra_data);
  EXPECT_EQ(ShellLinkTargetPath(*again), "C:\\Tools\\tool.exe");
  EXPECT_EQ(SerializeShellLink(*again), bytes);
}

TEST(ShellLinkDataTest, TargetPathsOfEachKind) {
  struct Case {
    const char* path;
    bool id_list;
  } cases[] = {
      {"C:\\Program Files\\App\\app.exe", true},
      {"D:\\", true},
      {"\\\\SERVER\\share\\docs\\a.txt", false},
      {"\\\\SERVER\\share", false},
  };
  for (const auto& c : cases) {
    ShellLinkData link;
    SetShellLinkTargetPath(link, c.path);
    auto again = ParseShellLink(SerializeShellLink(link));
    ASSERT_TRUE(again) << c.path;
    EXPECT_EQ(ShellLinkTargetPath(*again), c.path);
    EXPECT_EQ(again->id_list.has_value(), c.id_list) << c.path;
    if (c.id_list) {
      EXPECT_EQ(IDListPath(*again->id_list), c.path);
    }
  }
}

TEST(ShellLinkDataTest, TruncatedOrLyingFilesAreRefused) {
  auto golden = GoldenBytes();
  ASSERT_GT(golden.size(), 0x60u);
  // Every cut inside the header, ID list, link info, strings or the extra data block fails. A
  // file that ends right after its strings (at 0x133) is whole: only its terminal block is missing.
  for (std::size_t size = 0; size + 4 < golden.size(); ++size) {
    if (size == 0x133)
      continue;
    std::vector<std::uint8_t> cut(golden.begin(), golden.begin() + size);
    EXPECT_FALSE(ParseShellLink(cut)) << size;
  }
  struct Lie {
    const char* what;
    std::size_t offset;
    std::uint8_t value;
  } lies[] = {
      {"ID list size past the end", 0x4D, 0x7F},
      {"ID list item larger than the list", 0x4F, 0x40},
      {"ID list item of size 1", 0x4E, 0x01},
      {"link info size past the end", 0xAA, 0x7F},
      {"volume offset past the block", 0xB5, 0xF0},
      {"string count past the end", 0xF0, 0x7F},
      {"extra block size past the end", 0x135, 0x7F},
      {"bad header size", 0x00, 0x4D},
  };
  for (const auto& lie : lies) {
    auto bytes = golden;
    bytes[lie.offset] = lie.value;
    EXPECT_FALSE(ParseShellLink(bytes)) << lie.what;
  }
}

}  // namespace
}  // namespace win
