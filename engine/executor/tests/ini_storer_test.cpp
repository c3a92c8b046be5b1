// The INI storer on real INI files of a sample machine: keys, sections and whole files stored
// into a memory storage, the storage reopened and applied back in place or moved, and the
// queries, changes and enumerations the scripts make.
#include "engine/executor/ini_storer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/executor/tests/registry_machine_test.h"
#include "servers/options/tests/options_machine.h"
#include "shared/paths/ini_value.h"

namespace {

using registry_testing::kNoEntry;

constexpr char kApp[] = "C:\\app.ini";

class IniStorerTest : public registry_testing::RegistryMachineTest {
 protected:
  IniStorer& Ini() { return *executor_.GetIniStorer(); }

  // Takes a path below drive C: with forward slashes and writes on the host's side, past the
  // storer under test.
  void WriteFile(const std::string& relative, const std::string& text) {
    options_testing::WriteHostFile(dir_ / "drive_c" / relative, text);
  }
  static std::string Read(const std::string& file,
                          const std::string& section,
                          const std::string& key) {
    IniValue value(FilePath(file), section, key);
    // The marker keeps a missing key apart from one whose value is empty.
    return value.Exists() ? value.GetString() : "<missing>";
  }
  // Turns the source into the destination: what was stored is opened again for reading, and the
  // side flags swap. Tests call it after storing and before applying.
  void Reopen() {
    ASSERT_TRUE(Memory().Reopen());
    executor_.SetFlag(ExecutorThread::kSourceSide, false);
    executor_.SetFlag(ExecutorThread::kDestinationSide, true);
  }
  std::vector<std::string> Enumerate(const std::string& path, bool from_catalog, bool values) {
    std::vector<std::string> names;
    EXPECT_TRUE(Ini().BeginEnum("e", IniPath(path), from_catalog));
    // Starts with a text no entry has, so the check after the loop proves that the closing Enum
    // call clears the name even when nothing was listed.
    std::string name = "unchanged";
    while (Ini().Enum("e", name, values))
      names.push_back(name);
    EXPECT_EQ(name, "");
    return names;
  }
};

TEST_F(IniStorerTest, BareWinIniSectionStoresEachKeyUnderTheFullPath) {
  WriteFile("WINDOWS/win.ini", "[Desktop]\nWallpaper=C:\\w.bmp\nTile=1\n[Other]\nx=1\n");
  // The bare name win.ini stands for the file in the Windows folder, so the entries are expected
  // under C:\WINDOWS\win.ini. The empty key asks for the section's every key, but not for those of
  // [Other].
  EXPECT_TRUE(Ini().Store(status_, IniPath("win.ini\\Desktop"), "", false, ""));
  for (const char* key : {"Wallpaper", "Tile"}) {
    // Only the low byte is compared, so flags above it do not matter here.
    EXPECT_EQ(ValueFlagsOf("C:\\WINDOWS\\win.ini\\Desktop", key) & 0xFF,
              KYV::kValue | KYV::kPresent | KYV::kDataWritten)
        << key;
  }
  EXPECT_EQ(ValueFlagsOf("C:\\WINDOWS\\win.ini\\Other", "x"), kNoEntry);
}

TEST_F(IniStorerTest, FileOnlyPathStoresEverySectionAndMissingItemsNothing) {
  WriteFile("app.ini", "[One]\na=1\nb=2\n[Two]\nc=3\n");
  // A missing key, a missing section and a missing file in turn. Each answers false, and the check
  // below shows that not even an entry for the file is left behind.
  EXPECT_FALSE(Ini().Store(status_, IniPath("C:\\app.ini\\One"), "missing", false, ""));
  EXPECT_FALSE(Ini().Store(status_, IniPath("C:\\app.ini\\Nowhere"), "", false, ""));
  EXPECT_FALSE(Ini().Store(status_, IniPath("C:\\none.ini"), "", false, ""));
  EXPECT_EQ(FlagsOf(kApp), kNoEntry);

  EXPECT_TRUE(Ini().Store(status_, IniPath(kApp), "", true, ";"));
  EXPECT_NE(ValueFlagsOf("C:\\app.ini\\One", "a"), kNoEntry);
  EXPECT_NE(ValueFlagsOf("C:\\app.ini\\One", "b"), kNoEntry);
  // The mask is 17 bits wide here so that kMapped is compared too, along with the flags of a plain
  // store.
  EXPECT_EQ(ValueFlagsOf("C:\\app.ini\\Two", "c") & 0x1FFFF,
            KYV::kValue | ValueKYV::kMapped | KYV::kPresent | KYV::kDataWritten);
  EXPECT_FALSE(status_->IsCancelled());
}

TEST_F(IniStorerTest, BackslashInASectionNameIsWrittenAsItsCode) {
  WriteFile("app.ini", "[A\\B]\nk=v\n[Plain]\nz=1\n");
  // A backslash separates the parts of a path, so one inside a section's name is written as [092],
  // its decimal character code. Without that, A\B would read as two parts.
  EXPECT_EQ(Enumerate(kApp, false, false), (std::vector<std::string>{"A[092]B", "Plain"}));
  EXPECT_EQ(Enumerate("C:\\app.ini\\A[092]B", false, true), std::vector<std::string>{"k"});
  EXPECT_TRUE(Ini().Exists(false, IniPath("C:\\app.ini\\A[092]B"), "k"));
  EXPECT_TRUE(Ini().Store(status_, IniPath(kApp), "", false, ""));
  EXPECT_NE(ValueFlagsOf("C:\\app.ini\\A[092]B", "k"), kNoEntry);

  Reopen();
  // With the live file gone, the names and values that follow can only come from the storage.
  std::filesystem::remove(dir_ / "drive_c" / "app.ini");
  EXPECT_EQ(Enumerate(kApp, true, false), (std::vector<std::string>{"A[092]B", "Plain"}));
  EXPECT_TRUE(Ini().Apply(status_, IniPath(kApp), "", IniPath(), "", false, "", false));
  // Applying turns the code back: the file gets a section really named A\B.
  EXPECT_EQ(Read(kApp, "A\\B", "k"), "v");
  EXPECT_EQ(Read(kApp, "Plain", "z"), "1");
  EXPECT_TRUE(FlagsOf(kApp) & KYV::kApplied);
}

TEST_F(IniStorerTest, EnumerationsDecideTheirKindOnTheFirstRequest) {
  WriteFile("app.ini", "[One]\na=1\n");
  EXPECT_TRUE(Ini().BeginEnum("e", IniPath("C:\\app.ini\\One"), false));
  // The name "e" is still in use by the enumeration begun above, so a second one under it is
  // refused.
  EXPECT_FALSE(Ini().BeginEnum("e", IniPath(kApp), false));
  std::string name;
  EXPECT_TRUE(Ini().Enum("e", name, true));
  EXPECT_EQ(name, "a");
  // The first request asked for keys and settled the kind, so asking the same enumeration for
  // sections gives nothing. The request after it fails because the section's only key was already
  // given.
  EXPECT_FALSE(Ini().Enum("e", name, false));
  EXPECT_FALSE(Ini().Enum("e", name, true));
  // Keys of a path naming no section: nothing.
  EXPECT_EQ(Enumerate(kApp, false, true), std::vector<std::string>{});
}

TEST_F(IniStorerTest, ChangesAndDeletions) {
  WriteFile("app.ini", "[One]\na=1\nb=2\n[Two]\nc=3\n");
  EXPECT_TRUE(Ini().SetValue(IniPath("C:\\app.ini\\Two"), "d", "4"));
  EXPECT_EQ(Read(kApp, "Two", "d"), "4");
  // SetValue writes into existing folders only; it does not create C:\Missing to make room for the
  // file.
  EXPECT_FALSE(Ini().SetValue(IniPath("C:\\Missing\\x.ini\\S"), "k", "v"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "drive_c" / "Missing"));
  EXPECT_EQ(Ini().RetrieveValue(status_, IniPath("C:\\app.ini\\One"), "b", false), "2");

  EXPECT_TRUE(Ini().Delete(IniPath("C:\\app.ini\\One"), "a"));
  EXPECT_EQ(Read(kApp, "One", "a"), "<missing>");
  // An empty key deletes the whole section. The file still counts as existing afterwards because
  // [One] keeps its key b.
  EXPECT_TRUE(Ini().Delete(IniPath("C:\\app.ini\\Two"), ""));
  EXPECT_FALSE(Ini().Exists(false, IniPath("C:\\app.ini\\Two"), ""));
  EXPECT_TRUE(Ini().Exists(false, IniPath(kApp), ""));
  // A whole file loses every section and still answers false.
  EXPECT_FALSE(Ini().Delete(IniPath(kApp), ""));
  // A file without sections counts as not existing, even though its path was just accepted for
  // deletion.
  EXPECT_FALSE(Ini().Exists(false, IniPath(kApp), ""));
}

// Every test here starts on the destination, with both sections stored and the live file still
// holding the same values.
class IniApplyTest : public IniStorerTest {
 protected:
  void SetUp() override {
    IniStorerTest::SetUp();
    WriteFile("app.ini", "[One]\na=C:\\Tools\\a.exe\nb=2\n[Two]\nc=3\n");
    ASSERT_TRUE(Ini().Store(status_, IniPath(kApp), "", false, ""));
    Reopen();
  }
  // An empty destination means in place; a destination or a new key makes it a move.
  bool Apply(const std::string& path,
             const std::string& key,
             const std::string& destination = "",
             const std::string& new_key = "") {
    return Ini().Apply(status_, IniPath(path), key, IniPath(destination), new_key, false, "",
                       false);
  }
};

TEST_F(IniApplyTest, InPlaceAppliesOnceAndMarksTheEntries) {
  // The live file now differs from the stored one: b has another value, and a and [Two] are gone.
  // What an apply writes can therefore be seen key by key.
  WriteFile("app.ini", "[One]\nb=changed\n");
  EXPECT_TRUE(Apply("C:\\app.ini\\One", "b"));
  EXPECT_EQ(Read(kApp, "One", "b"), "2");
  EXPECT_TRUE(ValueFlagsOf("C:\\app.ini\\One", "b") & KYV::kApplied);
  // Applied once: a later change stays.
  WriteFile("app.ini", "[One]\nb=again\n");
  // The entry is already marked, so the call answers true and writes nothing.
  EXPECT_TRUE(Apply("C:\\app.ini\\One", "b"));
  EXPECT_EQ(Read(kApp, "One", "b"), "again");

  // The whole section is applied, yet b keeps "again" because its own mark still holds; only a,
  // not applied before, is written.
  EXPECT_TRUE(Apply("C:\\app.ini\\One", ""));
  EXPECT_EQ(Read(kApp, "One", "a"), "C:\\Tools\\a.exe");
  EXPECT_EQ(Read(kApp, "One", "b"), "again");
  EXPECT_TRUE(FlagsOf("C:\\app.ini\\One") & KYV::kApplied);
  EXPECT_EQ(Read(kApp, "Two", "c"), "<missing>");
  // [Two] was not applied, so it is missing from the live file while the storage still answers for
  // it.
  EXPECT_EQ(Ini().RetrieveValue(status_, IniPath("C:\\app.ini\\Two"), "c", true), "3");
  EXPECT_TRUE(Ini().Exists(true, IniPath("C:\\app.ini\\Two"), "c"));
  EXPECT_FALSE(Ini().Exists(true, IniPath("C:\\app.ini\\Two"), "zz"));
}

TEST_F(IniApplyTest, MovesGoToTheDestinationAndLeaveTheEntriesUnmarked) {
  // The three moves cover a single key under a new name, a whole section and a whole file.
  EXPECT_TRUE(Apply("C:\\app.ini\\One", "b", "C:\\moved.ini\\New", "renamed"));
  EXPECT_EQ(Read("C:\\moved.ini", "New", "renamed"), "2");
  EXPECT_TRUE(Apply("C:\\app.ini\\Two", "", "C:\\moved.ini\\Other"));
  EXPECT_EQ(Read("C:\\moved.ini", "Other", "c"), "3");
  EXPECT_TRUE(Apply(kApp, "", "C:\\whole.ini"));
  EXPECT_EQ(Read("C:\\whole.ini", "One", "b"), "2");
  EXPECT_EQ(Read("C:\\whole.ini", "Two", "c"), "3");
  // Marks stay off after a move, because the entries have not been applied at their own place and
  // an in-place apply would otherwise skip them.
  EXPECT_FALSE(ValueFlagsOf("C:\\app.ini\\One", "b") & KYV::kApplied);
  EXPECT_FALSE(FlagsOf(kApp) & KYV::kApplied);

  // Into a folder that does not exist, or from nothing stored: nothing.
  EXPECT_FALSE(Apply("C:\\app.ini\\One", "b", "C:\\Missing\\new.ini\\S"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "drive_c" / "Missing"));
  // The storage holds no key zz, so there is nothing to apply.
  EXPECT_FALSE(Apply("C:\\app.ini\\One", "zz"));
}

}  // namespace
