/*
 * Checks that registry data keeps its type and form while the drive paths inside it are replaced
 * through a path map. Each test starts with a fresh table of three rows and sends raw bytes
 * through the fixture's Map, or in the last test a RegistryValue through the factory. Results are
 * compared byte by byte, so closing nulls and character width count as much as the text.
 */
#include "engine/storage/mappable_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/accounts/tests/table_path_map.h"
#include "platform/win/registry.h"
#include "shared/paths/registry_value.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Ansi(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// Writes the low byte first whatever the host's order: U+4E2D gives 0x2D, 0x4E.
Bytes Wide(const std::u16string& text) {
  Bytes bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return bytes;
}

class MappableValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table().AddRow("C:\\Program Files\\Edit", "D:\\Apps\\Edit");
    table().AddRow("C:\\Data", "E:\\Data");
    // This row starts where the one before it ends, which exposes a path mapped twice: C:\Data has
    // to become E:\Data, not F:\Data.
    table().AddRow("E:\\Data", "F:\\Data");
  }

  // The cast holds because map_ is created as a TablePathMap.
  TablePathMap& table() { return static_cast<TablePathMap&>(*map_); }

  Bytes Map(std::uint32_t type, const Bytes& data, const std::string& delimiters = " ") {
    std::unique_ptr<MappableValue> value =
        MappableValue::Create(data.data(), static_cast<std::uint32_t>(data.size()), type, "Value",
                              *map_, delimiters, false);
    EXPECT_EQ(value->GetType(), type);
    // Copies the bytes out, since value is destroyed on return.
    return Bytes(value->GetData(), value->GetData() + value->GetSize());
  }

  PathMapPtr map_{new TablePathMap};
};

TEST_F(MappableValueTest, TextsByDrivePathStart) {
  struct Case {
    const char* what;
    std::string text;
    std::string mapped;
  };
  // The explicit lengths keep the closing null inside each text. If the E of FILE: were taken for
  // a drive, FILE:\Data\x would turn into FILF:\Data\x.
  const Case cases[] = {
      {"program and switch", std::string("C:\\Program Files\\Edit\\edit.exe /s\0", 35),
       std::string("D:\\Apps\\Edit\\edit.exe /s\0", 25)},
      {"question mark after the drive is kept", std::string("C?\\Data\\a.txt\0", 14),
       std::string("E?\\Data\\a.txt\0", 14)},
      {"E of FILE is no drive", std::string("url=FILE:\\Data\\x\0", 17),
       std::string("url=FILE:\\Data\\x\0", 17)},
      {"FILE in any case", std::string("url=file:\\Data\\x E:\\Data\0", 25),
       std::string("url=file:\\Data\\x F:\\Data\0", 25)},
      {"UNC path unchanged", std::string("\\\\server\\share\\x\0", 17),
       std::string("\\\\server\\share\\x\0", 17)},
      {"two paths", std::string("C:\\Data\\a;C:\\Data\\b\0", 20),
       std::string("E:\\Data\\a;E:\\Data\\b\0", 20)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Map(win::REG_SZ, Ansi(c.text), ";"), Ansi(c.mapped)) << c.what;
    EXPECT_EQ(Map(win::REG_EXPAND_SZ, Ansi(c.text), ";"), Ansi(c.mapped)) << c.what;
  }
}

TEST_F(MappableValueTest, TextWithoutDrivePathNeverReachesTheMap) {
  EXPECT_EQ(Map(win::REG_SZ, Ansi(std::string("\\\\server\\share\0", 15))),
            Ansi(std::string("\\\\server\\share\0", 15)));
  const Bytes number = {0x43, 0x3A, 0x5C, 0};  // "C:\" as a DWORD
  EXPECT_EQ(Map(win::REG_DWORD, number), number);
  // Zero covers both calls above. A DWORD is not searched for paths even when its bytes look like
  // one.
  EXPECT_EQ(table().GetCallCount(), 0);
}

TEST_F(MappableValueTest, MultiStringKeepsItsTerminator) {
  // Each text has its null and the list one more: 10 + 22 + 1 = 33 bytes go in, 10 + 13 + 1 = 24
  // come out.
  const std::string list("C:\\Data\\a\0C:\\Program Files\\Edit\0\0", 33);
  EXPECT_EQ(Map(win::REG_MULTI_SZ, Ansi(list), ""),
            Ansi(std::string("E:\\Data\\a\0D:\\Apps\\Edit\0\0", 24)));
}

TEST_F(MappableValueTest, BinaryKeepsItsForm) {
  EXPECT_EQ(Map(win::REG_BINARY, Wide(std::u16string(u"C:\\Data\\a.txt\0", 14))),
            Wide(std::u16string(u"E:\\Data\\a.txt\0", 14)));
  // Data without a closing null must not gain one.
  EXPECT_EQ(Map(win::REG_BINARY, Wide(u"x C:\\Data")), Wide(u"x E:\\Data"));
  EXPECT_EQ(Map(win::REG_BINARY, Ansi(std::string("C:\\Data\\a.txt\0", 14))),
            Ansi(std::string("E:\\Data\\a.txt\0", 14)));
  EXPECT_EQ(Map(win::REG_BINARY, Ansi("C:\\Data")), Ansi("E:\\Data"));
}

// A UTF-16 text the code page cannot hold stays as it is; the texts after it are still found
// where they are.
TEST_F(MappableValueTest, BinaryTextOutsideTheCodePageStays) {
  // Both texts and the null after each: 20 characters.
  const std::u16string data(u"\u4E2D C:\\Data\0C:\\Data\\b\0", 20);
  // The first text and its null fill characters 0 to 9, and even its C:\Data stays. The second
  // starts at 10 and is mapped.
  EXPECT_EQ(Map(win::REG_BINARY, Wide(data)),
            Wide(std::u16string(u"\u4E2D C:\\Data\0E:\\Data\\b\0", 20)));
}

TEST_F(MappableValueTest, RegistryValueFactory) {
  const RegistryValue value("C:\\Data\\x", "Folder", win::REG_SZ);
  std::unique_ptr<MappableValue> mapped = MappableValue::Create(value, *map_, "", false);
  ASSERT_TRUE(dynamic_cast<StringValue*>(mapped.get()));
  EXPECT_EQ(mapped->ToRegistryValue(), RegistryValue("E:\\Data\\x", "Folder", win::REG_SZ));
  // Nine characters and a closing null, which the text passed in did not spell out.
  EXPECT_EQ(mapped->GetSize(), 10u);
}

}  // namespace
