#include "shared/files/file_version_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/files.h"
#include "platform/win/tests/test_machine.h"
#include "shared/files/file_helpers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Pad(Bytes& out) {
  while (out.size() % 4)
    out.push_back(0);
}

// One entry of a version resource in its documented UNICODE layout.
Bytes Entry(const std::u16string& key,
            const Bytes& value,
            std::uint16_t value_length,
            std::uint16_t type,
            const std::vector<Bytes>& children = {}) {
  Bytes out(6, 0);
  for (char16_t c : key + u'\0') {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  Pad(out);
  out.insert(out.end(), value.begin(), value.end());
  for (const auto& child : children) {
    Pad(out);
    out.insert(out.end(), child.begin(), child.end());
  }
  out[0] = static_cast<std::uint8_t>(out.size());
  out[1] = static_cast<std::uint8_t>(out.size() >> 8);
  out[2] = static_cast<std::uint8_t>(value_length);
  out[3] = static_cast<std::uint8_t>(value_length >> 8);
  out[4] = static_cast<std::uint8_t>(type);
  return out;
}

Bytes Text(const std::u16string& text) {
  Bytes out;
  for (char16_t c : text + u'\0') {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return out;
}

// A data file with a version block of file version `ms`.`ls` between other bytes.
std::string VersionFile(std::uint32_t ms, std::uint32_t ls) {
  win::VS_FIXEDFILEINFO fixed{};
  fixed.dwSignature = 0xFEEF04BD;
  fixed.dwStrucVersion = 0x10000;
  fixed.dwFileVersionMS = ms;
  fixed.dwFileVersionLS = ls;
  fixed.dwProductVersionMS = 0x00070000;
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&fixed);
  Bytes value(raw, raw + sizeof(fixed));
  Bytes strings =
      Entry(u"StringFileInfo", {}, 0, 1,
            {Entry(u"040904b0", {}, 0, 1,
                   {Entry(u"CompanyName", Text(u"Sample Co"), 10, 1),
                    Entry(u"Flags", {1, 2, 3, 4}, 4, 0), Entry(u"Comments", Text(u"x"), 2, 1)})});
  Bytes vars =
      Entry(u"VarFileInfo", {}, 0, 1,
            {Entry(u"Translation", {0x07, 0x04, 0xE4, 0x04, 0x09, 0x04, 0xB0, 0x04}, 8, 0)});
  Bytes block = Entry(u"VS_VERSION_INFO", value, sizeof(fixed), 0, {strings, vars});
  std::string file = "HEADER..";
  file.append(block.begin(), block.end());
  file += "TRAILER";
  return file;
}

class FileVersionInfoTest : public ::testing::Test {
 protected:
  win::testing::TestMachine machine_;
};

TEST_F(FileVersionInfoTest, VersionTextsOfFilesWithAVersionBlock) {
  machine_.WriteFile(machine_.c() / "four.dat", VersionFile(0x00050001, 0x00000001));
  machine_.WriteFile(machine_.c() / "two.dat", VersionFile(0x00050001, 0));
  machine_.WriteFile(machine_.c() / "none.dat", "no version here");
  FileVersionInfo four("C:\\four.dat");
  EXPECT_EQ(four.GetVersionText(false), "v5.1.0.1");
  EXPECT_EQ(four.GetVersionText(true), "v7.0");
  EXPECT_EQ(four.GetFixedVersion(false), 0x0005000100000001u);
  EXPECT_EQ(FileVersionInfo("C:\\two.dat").GetVersionText(false), "v5.1");
  FileVersionInfo none("C:\\none.dat");
  EXPECT_EQ(none.GetVersionText(false), "v0.0");
  EXPECT_EQ(none.GetFixedVersion(false), 0u);
  win::VS_FIXEDFILEINFO info{};
  EXPECT_FALSE(GetFixedFileInfo("C:\\none.dat", &info));
  ASSERT_TRUE(GetFixedFileInfo("C:\\four.dat", &info));
  EXPECT_EQ(info.dwFileVersionLS, 1u);

  FileVersionInfo copy(four);
  EXPECT_TRUE(copy == four);
  EXPECT_FALSE(copy == none);
  EXPECT_TRUE(none == FileVersionInfo("C:\\missing.dat"));
}

TEST_F(FileVersionInfoTest, TranslationsAndStringTable) {
  machine_.WriteFile(machine_.c() / "four.dat", VersionFile(0x00050001, 1));
  FileVersionInfo info("C:\\four.dat");
  ASSERT_EQ(info.GetTranslations().size(), 2u);
  EXPECT_EQ(info.GetTranslations()[1].Text(), "040904b0");
  VersionTranslation english(0x0409, 0x04B0);
  EXPECT_EQ(info.GetStringNames(english),
            (std::vector<std::string>{"CompanyName", "Flags", "Comments"}));
  EXPECT_EQ(info.GetStringValue("companyname", english), "Sample Co");
  EXPECT_EQ(info.GetValueType("CompanyName", english), FileVersionInfo::kText);
  EXPECT_EQ(info.GetValueType("Flags", english), FileVersionInfo::kNumber);
  EXPECT_EQ(info.GetNumberValue("Flags", english), 0x04030201u);
  EXPECT_EQ(info.GetValueType("Missing", english), FileVersionInfo::kNotFound);
  EXPECT_EQ(info.GetStringValue("Missing", english), "");
  EXPECT_TRUE(info.GetStringNames(VersionTranslation(0x0407, 0x04E4)).empty());
}

TEST_F(FileVersionInfoTest, FolderChainsAndExtensions) {
  EXPECT_TRUE(CreateFolderPath("C:"));
  EXPECT_TRUE(CreateFolderPath("C:\\"));
  EXPECT_TRUE(CreateFolderPath("C:\\a\\b\\c"));
  EXPECT_TRUE(std::filesystem::is_directory(machine_.c() / "a" / "b" / "c"));
  EXPECT_TRUE(CreateFolderPath("C:\\a\\b"));
  machine_.WriteFile(machine_.c() / "file.txt", "x");
  EXPECT_FALSE(CreateFolderPath("C:\\file.txt"));
  EXPECT_TRUE(PathExists("C:\\file.txt"));
  EXPECT_TRUE(PathExists("C:\\"));
  EXPECT_FALSE(PathExists("Q:\\"));
  EXPECT_FALSE(PathExists("C:\\nothing"));
  for (const char* name : {"a.EXE", "b.com", "c.Dll", "d.drv", "e.sys", "f.scr", "g.ocx", "h.cpl"})
    EXPECT_TRUE(HasExecutableExtension(name)) << name;
  for (const char* name : {"a.pif", "b.txt", "exe", "c.exe.bak"})
    EXPECT_FALSE(HasExecutableExtension(name)) << name;
}

TEST_F(FileVersionInfoTest, SixteenBitProgramsByTheirHeader) {
  machine_.WriteFile(machine_.c() / "dos.exe", "MZ" + std::string(126, '\0'));
  machine_.WriteFile(machine_.c() / "dos.pif", "MZ" + std::string(126, '\0'));
  EXPECT_TRUE(Is16BitExecutable("C:\\dos.exe"));
  EXPECT_FALSE(Is16BitExecutable("C:\\dos.pif"));
  EXPECT_FALSE(Is16BitExecutable("C:\\missing.exe"));
}

}  // namespace
