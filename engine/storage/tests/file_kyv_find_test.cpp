/*
 * Checks that a find for file entries applies its attribute mask and value on top of the flag and
 * name tests. One table runs its finds over the same five records, and over one of them again
 * through a clone. The second test switches the folders-only setting, through the base class and
 * through the derived one, and follows what that does to the attribute mask.
 */
#include "engine/storage/file_kyv_find.h"

#include <gtest/gtest.h>

#include "engine/storage/file_kyv.h"

namespace {

constexpr std::uint32_t kFile = KYV::kPresent | KYV::kValue;
constexpr std::uint32_t kHidden = 0x02;

TEST(FileKYVFindTest, AttributeTestComesOnTopOfTheEntryTests) {
  const FileKYV folder("Docs", KYV::kPresent, FileKYV::kNoType, FileKYV::kDirectoryAttribute);
  const FileKYV hidden("a.txt", kFile, FileKYV::kNoType, kHidden);
  const FileKYV plain("b.txt", kFile, FileKYV::kNoType, 0x20);
  // Lacks kPresent, which is enough to fail even the find without an attribute test.
  const FileKYV absent("c.txt", KYV::kValue, FileKYV::kNoType, 0);
  // A plain KYV has no attributes, so it fails a find with an attribute test, even the one for
  // entries that are not hidden, where the wanted bits are 0.
  const KYV other("d.txt", kFile);
  struct Case {
    const char* what;
    FileKYVFind find;
    bool folder, hidden, plain, absent, other;
  } const cases[] = {
      {"no attribute test", FileKYVFind(), true, true, true, false, true},
      {"folders", FileKYVFind(0, 0, 0x10, 0x10), true, false, false, false, false},
      {"not hidden", FileKYVFind(0, 0, kHidden, 0), true, false, true, false, false},
      // The value is kept under the mask: its 0x20 bit is no test.
      {"value beyond the mask", FileKYVFind(0, 0, kHidden, kHidden | 0x20), false, true, false,
       false, false},
      {"files named b*", FileKYVFind(KYV::kValue, KYV::kValue, 0, 0, "b*"), false, false, true,
       false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.find.Matches(folder), c.folder) << c.what;
    EXPECT_EQ(c.find.Matches(hidden), c.hidden) << c.what;
    EXPECT_EQ(c.find.Matches(plain), c.plain) << c.what;
    EXPECT_EQ(c.find.Matches(absent), c.absent) << c.what;
    EXPECT_EQ(c.find.Matches(other), c.other) << c.what;
    // A clone tests the same.
    EXPECT_EQ(c.find.Clone()->Matches(hidden), c.hidden) << c.what;
  }
}

TEST(FileKYVFindTest, ContainersOnlyAlsoAsksForTheDirectoryAttribute) {
  const FileKYV folder("Docs", KYV::kPresent, FileKYV::kNoType, FileKYV::kDirectoryAttribute);
  const FileKYV file("b.txt", kFile, FileKYV::kNoType, 0);
  // A folder entry without the value bit but lacking the attribute is no folder on disk.
  const FileKYV odd("e", KYV::kPresent, FileKYV::kNoType, 0);
  FileKYVFind find(0, 0, kHidden, 0);
  // The calls go through the base class, so they have to reach the file version of the setter,
  // which adds the directory bit to the mask already there.
  KYVFind& base = find;
  EXPECT_FALSE(base.IsContainersOnly());
  base.SetContainersOnly(true);
  EXPECT_TRUE(base.IsContainersOnly());
  EXPECT_EQ(find.GetAttributeMask(), kHidden | FileKYV::kDirectoryAttribute);
  EXPECT_TRUE(find.Matches(folder));
  EXPECT_FALSE(find.Matches(file));
  EXPECT_FALSE(find.Matches(odd));
  // Takes away the directory bit alone; the test for hidden files stays.
  base.SetContainersOnly(false);
  EXPECT_FALSE(base.IsContainersOnly());
  EXPECT_EQ(find.GetAttributeMask(), kHidden);
  EXPECT_TRUE(find.Matches(file));

  // The attribute test alone makes the find one of folders.
  EXPECT_TRUE(FileKYVFind(0, 0, 0x10, 0x10).IsContainersOnly());
  FileKYVFind folders;
  folders.SetFoldersOnly(true);
  EXPECT_TRUE(folders.IsContainersOnly());
  EXPECT_FALSE(folders.Matches(odd));
}

}  // namespace
