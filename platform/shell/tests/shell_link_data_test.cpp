/*
 * Checks parsing and serializing of shell links on byte vectors, without COM or a sample machine.
 * Sample files are read from the source tree, parsed, changed through the fields or the target
 * functions, serialized and parsed again. Comparing fields shows what a reader gets, while
 * searching the raw bytes shows what was really written, including characters that the ANSI fields
 * can only show as "?". The last test damages the golden file by cutting it or changing one byte,
 * and expects each result to be refused.
 */
#include "platform/shell/shell_link_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace win {
namespace {

// A file that cannot be opened gives an empty vector rather than an error, which is why several
// callers first assert that the bytes are not empty.
std::vector<std::uint8_t> DataBytes(const std::string& name) {
  std::ifstream in(VRNL_SOURCE_DIR "/platform/shell/tests/data/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> GoldenBytes() {
  return DataBytes("golden.lnk");
}

// Looks at the raw file, where texts that the parsed ANSI fields cannot represent are still
// visible.
bool Contains(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& part) {
  return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

// Low byte first, as link files store UTF-16: U+4E2D becomes 2D 4E.
std::vector<std::uint8_t> Utf16(std::u16string_view text) {
  std::vector<std::uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return bytes;
}

// The signatures of the extra data blocks, in file order.
std::vector<std::uint32_t> BlockSignatures(const ShellLinkData& link) {
  std::vector<std::uint32_t> signatures;
  const auto& extra = link.extra_data;
  // Each block starts with a 4-byte size that counts the whole block, then its 4-byte signature.
  // The walk relies on sizes that ParseShellLink has accepted; a size of 0 would keep it on the
  // same block forever.
  for (std::size_t at = 0; at + 8 <= extra.size();) {
    auto u32 = [&](std::size_t i) {
      return static_cast<std::uint32_t>(extra[i] | extra[i + 1] << 8 | extra[i + 2] << 16 |
                                        extra[i + 3] << 24);
    };
    signatures.push_back(u32(at + 4));
    at += u32(at);
  }
  return signatures;
}

TEST(ShellLinkDataTest, GoldenFileLoadsEveryField) {
  auto bytes = GoldenBytes();
  ASSERT_FALSE(bytes.empty());
  auto link = ParseShellLink(bytes);
  ASSERT_TRUE(link);
  EXPECT_EQ(ShellLinkTargetPath(*link), "C:\\Tools\\tool.exe");
  ASSERT_TRUE(link->id_list);
  // The same path must come from the ID list alone, because ShellLinkTargetPath prefers the link
  // info and would hide a wrong list.
  EXPECT_EQ(IDListPath(*link->id_list), "C:\\Tools\\tool.exe");
  EXPECT_EQ(link->arguments, "/quiet \"D:\\Data\\in.txt\"");
  EXPECT_EQ(link->working_dir, "C:\\Tools");
  EXPECT_EQ(link->icon_location, "C:\\Windows\\system32\\shell32.dll");
  EXPECT_EQ(link->icon_index, 3);
  EXPECT_EQ(link->show_command, 7u);
  EXPECT_EQ(link->hot_key, 0x0654);
  EXPECT_EQ(link->file_size, 0x1234u);
  // A string that the file does not have stays unset, which is different from an empty one.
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
  // Writing the reread link gives the same bytes, so the written form is stable after one save.
  EXPECT_EQ(SerializeShellLink(*again), bytes);
}

// Files written by another writer (ANSI strings; Unicode strings with characters the ANSI code
// page lacks and link info with Unicode paths; a target only in the environment block) come back
// byte for byte when nothing was changed.
TEST(ShellLinkDataTest, UnchangedLinksWriteBackByteForByte) {
  for (const char* name : {"golden.lnk", "unicode.lnk", "env_only.lnk"}) {
    auto bytes = DataBytes(name);
    ASSERT_FALSE(bytes.empty()) << name;
    auto link = ParseShellLink(bytes);
    ASSERT_TRUE(link) << name;
    EXPECT_EQ(SerializeShellLink(*link), bytes) << name;
  }
  auto link = ParseShellLink(DataBytes("unicode.lnk"));
  ASSERT_TRUE(link);
  // The "?" stands for U+4E2D, which the code page lacks. The field holds only the replacement, so
  // the equal bytes above must come from the text kept as read.
  EXPECT_EQ(link->name, "Caf\xE9 ?");
  EXPECT_EQ(ShellLinkTargetPath(*link), "C:\\Tools\\Caf\xE9 ?.exe");
  EXPECT_EQ(ExtraDataTarget(*link, kEnvironmentVariableBlock), "%SystemDrive%\\Tools\\old.exe");
  EXPECT_EQ(ExtraDataTarget(*link, kIconEnvironmentBlock), "%SystemRoot%\\system32\\shell32.dll");
  // The file does have a block with this signature, as the next test shows, but it is not one of
  // the kinds that hold a target text.
  EXPECT_EQ(ExtraDataTarget(*link, 0xA0000004), std::nullopt);
}

// A changed string is written anew while the others keep their bytes; a new target drops the
// link info as read and the environment-variable target with its flag, and keeps unrelated
// blocks.
TEST(ShellLinkDataTest, ChangesRewriteOnlyWhatChanged) {
  auto link = ParseShellLink(DataBytes("unicode.lnk"));
  ASSERT_TRUE(link);
  link->arguments = "/new";
  auto bytes = SerializeShellLink(*link);
  // The name still holds the text it gave when read, so its original UTF-16 is written and not
  // "?".
  EXPECT_TRUE(Contains(bytes, Utf16(u"Caf\u00E9 \u4E2D")));
  EXPECT_TRUE(Contains(bytes, Utf16(u"C:\\Tools\\Caf\u00E9 \u4E2D.exe")));  // link info
  EXPECT_EQ(ParseShellLink(bytes)->arguments, "/new");

  SetShellLinkTargetPath(*link, "C:\\New\\app.exe");
  bytes = SerializeShellLink(*link);
  auto again = ParseShellLink(bytes);
  ASSERT_TRUE(again);
  EXPECT_EQ(ShellLinkTargetPath(*again), "C:\\New\\app.exe");
  // The search includes ".exe" because the name, which is kept, contains U+4E2D too; only the old
  // target has both together.
  EXPECT_FALSE(Contains(bytes, Utf16(u"\u4E2D.exe")));
  EXPECT_FALSE(Contains(bytes, Utf16(u"old.exe")));
  EXPECT_EQ(again->flags & kHasExpString, 0u);
  // The environment-variable block is gone, and the remaining blocks keep their order.
  EXPECT_EQ(BlockSignatures(*again),
            (std::vector<std::uint32_t>{kIconEnvironmentBlock, 0xA0000004}));
  EXPECT_TRUE(Contains(bytes, Utf16(u"Caf\u00E9 \u4E2D")));

  SetExtraDataTarget(*again, kIconEnvironmentBlock, kHasExpIcon, "%WINDIR%\\a.ico");
  EXPECT_EQ(ExtraDataTarget(*again, kIconEnvironmentBlock), "%WINDIR%\\a.ico");
  EXPECT_NE(again->flags & kHasExpIcon, 0u);
  // An empty target removes the block and its flag but leaves the unrelated block in place.
  SetExtraDataTarget(*again, kIconEnvironmentBlock, kHasExpIcon, "");
  EXPECT_EQ(ExtraDataTarget(*again, kIconEnvironmentBlock), std::nullopt);
  EXPECT_EQ(again->flags & kHasExpIcon, 0u);
  EXPECT_EQ(BlockSignatures(*again), std::vector<std::uint32_t>{0xA0000004});
}

// Starts from an empty link, so everything read back was made by SetShellLinkTargetPath. Network
// paths get no ID list, and their path has to come from the link info alone.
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
  // Each entry overwrites one byte, mostly a high byte of a little-endian size. The header takes
  // 76 bytes, so the ID list size is at 0x4C and 0x4D; 0x7F in the second makes it at least
  // 0x7F00, far past the end of the file.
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
    // A fresh copy each time, so that each refusal is caused by one changed byte only.
    auto bytes = golden;
    bytes[lie.offset] = lie.value;
    EXPECT_FALSE(ParseShellLink(bytes)) << lie.what;
  }
}

}  // namespace
}  // namespace win
