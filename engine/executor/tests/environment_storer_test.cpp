// The environment storer on sample machines: variables of the user's and the machine's
// environment and of a Windows 98 start-up batch file stored into a memory storage, applied back
// in place or under another root, and the user's variables followed into a profile's hive.
#include "engine/executor/environment_storer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/executor/tests/registry_machine_test.h"
#include "platform/win/tests/test_machine.h"
#include "servers/options/tests/options_machine.h"
#include "shared/paths/environment_file.h"
#include "shared/paths/environment_value.h"

namespace {

using registry_testing::DeleteValue;
using registry_testing::kNoEntry;
using registry_testing::ReadString;
using registry_testing::SetString;
using registry_testing::ValueNames;

// The tests write and read these two keys directly, so a result is checked in the registry itself
// and not through the storer. The root HKEU leads to the first key and HKEC to the second.
constexpr char kUserKey[] = "HKEY_CURRENT_USER\\Environment";
constexpr char kCommonKey[] =
    "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

class EnvironmentStorerTest : public registry_testing::RegistryMachineTest {
 protected:
  EnvironmentStorer& Environment() { return *executor_.GetEnvironmentStorer(); }
  // Turns the storing run into an applying one: the same memory storage is opened again and the
  // side flags are swapped. Call it after the last Store and before the first Apply.
  void Reopen() {
    ASSERT_TRUE(Memory().Reopen());
    executor_.SetFlag(ExecutorThread::kSourceSide, false);
    executor_.SetFlag(ExecutorThread::kDestinationSide, true);
  }
  // The empty target root and empty target name mean that the variable goes back to where it was
  // stored. An empty name takes the whole root.
  bool ApplyInPlace(const std::string& path, const std::string& name) {
    return Environment().Apply(status_, EnvironmentPath(path), name, EnvironmentPath(), "", false,
                               "", false);
  }
};

TEST_F(EnvironmentStorerTest, UserVariablesAreRecordedUnderTheUserEnvironmentKey) {
  SetString(kUserKey, "PATH", "C:\\Tools");
  SetString(kUserKey, "EDITOR", "notepad");
  EXPECT_TRUE(Environment().Store(status_, EnvironmentPath("HKEU"), "PATH", false, ""));
  const KYVConstIteratorPtr entry = Catalog()->FindValue(ValuePath(kUserKey), "PATH", false, false);
  ASSERT_TRUE(entry->IsValid());
  EXPECT_EQ(entry->GetPath().GetString(), std::string(kUserKey) + "\\PATH");
  // Only the low byte is compared, and exactly, so storing must set these three flags there and no
  // others.
  EXPECT_EQ(entry->Get().GetFlags() & 0xFF, KYV::kValue | KYV::kPresent | KYV::kDataWritten);
  // Naming a variable stores that one alone: EDITOR lies in the same key but gets no entry.
  EXPECT_EQ(ValueFlagsOf(kUserKey, "EDITOR"), kNoEntry);
  EXPECT_FALSE(Environment().Store(status_, EnvironmentPath("HKEU"), "NOPE", false, ""));

  Reopen();
  // The variable is removed first, so the value read after the apply can only have come from the
  // storage.
  DeleteValue(kUserKey, "PATH");
  // The root is given by its long name here and by HKEU when storing; both lead to the same entry.
  EXPECT_TRUE(ApplyInPlace("HKEY_ENVIRONMENT_USER", "PATH"));
  EXPECT_EQ(ReadString(kUserKey, "PATH"), "C:\\Tools");
  // The mark sits on the entry under the real registry key, not under the name of the environment
  // root.
  EXPECT_TRUE(ValueFlagsOf(kUserKey, "PATH") & KYV::kApplied);
  EXPECT_TRUE(Environment().Exists(true, EnvironmentPath("HKEU\\PATH"), ""));
  EXPECT_EQ(Environment().RetrieveValue(status_, EnvironmentPath("HKEU"), "PATH", true),
            "C:\\Tools");
  // Moved under another root and name; the entry is not marked by a move.
  EXPECT_TRUE(Environment().Apply(status_, EnvironmentPath("HKEU"), "PATH", EnvironmentPath("HKEC"),
                                  "TOOLS", false, "", false));
  EXPECT_EQ(ReadString(kCommonKey, "TOOLS"), "C:\\Tools");
}

TEST_F(EnvironmentStorerTest, WithAProfileEnteredUserVariablesUseItsKey) {
  LoadSecondUserHive();
  const std::string bob_key = std::string(registry_testing::kBobRoot) + "\\Environment";
  SetString(bob_key, "BOBVAR", "bob");
  // From here on HKEU stands for this key and no longer for the current user's. Reads, stores and
  // writes below must all follow it.
  Environment().SetUserEnvironmentKey(RegistryPath(bob_key));
  // BOBVAR is on the machine but not stored yet, so with false as the first argument the answer
  // comes from the machine.
  EXPECT_TRUE(Environment().Exists(false, EnvironmentPath("HKEU\\BOBVAR"), ""));
  // An empty name stores the variables of the whole root.
  EXPECT_TRUE(Environment().Store(status_, EnvironmentPath("HKEU"), "", false, ""));
  EXPECT_NE(ValueFlagsOf(bob_key, "BOBVAR"), kNoEntry);
  EXPECT_EQ(ValueFlagsOf(kUserKey, "BOBVAR"), kNoEntry);
  EXPECT_TRUE(Environment().SetValue(EnvironmentPath("HKEU"), "SET", "x"));
  EXPECT_EQ(ReadString(bob_key, "SET"), "x");
  // The write must not reach the current user's key as well.
  EXPECT_EQ(ReadString(kUserKey, "SET"), "<missing>");
}

TEST_F(EnvironmentStorerTest, DeletingAWholeRootAnswersFalse) {
  SetString(kCommonKey, "ONE", "1");
  EXPECT_TRUE(Environment().Delete(EnvironmentPath("HKEC"), "ONE"));
  EXPECT_EQ(ReadString(kCommonKey, "ONE"), "<missing>");
  SetString(kCommonKey, "TWO", "2");
  // The answer is false although the next line finds the key emptied, so a caller cannot read
  // false as a failed delete when the name is empty.
  EXPECT_FALSE(Environment().Delete(EnvironmentPath("HKEC"), ""));
  EXPECT_TRUE(ValueNames(kCommonKey).empty());
  // With no variables left, the root itself counts as missing.
  EXPECT_FALSE(Environment().Exists(false, EnvironmentPath("HKEC"), ""));
}

TEST_F(EnvironmentStorerTest, AutoexecSetLinesOfAWindows98Machine) {
  machine::MachineTraits traits;
  traits.os = machine::OsVersion::kWin98;
  win::testing::TestMachine old(traits);
  // Drops what is remembered of the batch file, so the next access reads the file of the machine
  // just set up. The test repeats this after each step that changes the file or the machine.
  EnvironmentFile::ForgetAutoexec();
  EXPECT_TRUE(Environment().Store(status_, EnvironmentPath("HKEA"), "", false, ""));
  EXPECT_NE(ValueFlagsOf("HKEA", "PATH"), kNoEntry);
  EXPECT_NE(ValueFlagsOf("HKEY_ENVIRONMENT_AUTOEXEC", "TEMP"), kNoEntry);

  std::vector<std::string> names;
  // The text "e" ties the Enum calls to this BeginEnum. Enum fills in one name per call and ends
  // the loop by answering false.
  EXPECT_TRUE(Environment().BeginEnum("e", EnvironmentPath("HKEA"), false));
  for (std::string name; Environment().Enum("e", name);)
    names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"PATH", "TEMP"}));

  Reopen();
  // Takes TEMP out of the batch file, so that the apply below has something to bring back.
  EXPECT_TRUE(EnvironmentValue("HKEA\\TEMP").Delete());
  EnvironmentFile::ForgetAutoexec();
  // From the catalog, whose AUTOEXEC root was made with its "Path" entry.
  names.clear();
  EXPECT_TRUE(Environment().BeginEnum("e", EnvironmentPath("HKEA"), true));
  for (std::string name; Environment().Enum("e", name);)
    names.push_back(name);
  // "Path" keeps the spelling of the entry that was there first; storing PATH met that entry and
  // added no second one.
  EXPECT_EQ(names, (std::vector<std::string>{"Path", "TEMP"}));
  EXPECT_TRUE(ApplyInPlace("HKEA", ""));
  EnvironmentFile::ForgetAutoexec();
  EXPECT_EQ(EnvironmentValue("HKEA\\TEMP").GetString(), "C:\\WINDOWS\\TEMP");
  // The short root is a link to the long one, which holds the mark.
  EXPECT_TRUE(FlagsOf("HKEY_ENVIRONMENT_AUTOEXEC") & KYV::kApplied);
  EnvironmentFile::ForgetAutoexec();
  // Points the machine back at the fixture's own folder, since this test set up another machine
  // over it.
  machine::SetCurrentRoot(dir_);
}

}  // namespace
