/*
 * Drives the Win32-style registry calls against a throwaway machine kept in a temporary folder,
 * and checks both what the calls return and what ends up on disk. Every test first builds a
 * machine of some Windows version and makes it the current root; only then can registry calls find
 * their hives. Keys are then made and read back through handles, with small helpers turning
 * failures into text that shows up in the comparison. Some tests look past the calls at hive files
 * and journals under the machine folder, and two fork so that several processes work on one
 * machine at the same time.
 */
#include "platform/win/registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/machine/machine_registry.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/win/error.h"

namespace win {
namespace {

// SetUp only clears the folder and builds no machine, because the Windows version differs from
// test to test. A test must therefore call MakeMachine before its first registry call.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep test processes running side by side out of
    // each other's folders. The test name alone would clash when two runs of the same test
    // overlap.
    dir_ = std::filesystem::temp_directory_path() /
           ("registry_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a run that was cut short may have left a folder of this very name
    // behind.
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Builds the machine first and then makes it current, since the root has to exist before it is
  // used. Tests that loop over several Windows versions delete dir_ and call this again. The user
  // name "Ann" matters: the 9x case of the HKEY_USERS test expects a subkey of exactly that name.
  void MakeMachine(machine::OsVersion os) {
    machine::MachineTraits traits;
    traits.os = os;
    traits.computer = "TESTPC";
    traits.user = "Ann";
    machine::CreateMachine(dir_, traits);
    machine::SetCurrentRoot(dir_);
  }

  // Journals of hives loaded with RegLoadKey (named by a hash of their file, not by a hive).
  std::size_t LoadedHiveJournals() const {
    // Counts by elimination, taking every entry of the journals folder that does not belong to a
    // hive named with .reg. For "system.reg.journal" the stem is "system.reg", whose own extension
    // is ".reg", so it is skipped.
    std::size_t count = 0;
    // With an error code the iterator doesn't throw when the folder is missing; it compares equal
    // to the end and the count stays 0.
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(machine::StateFolder(dir_) / "journals", ec)) {
      if (entry.path().stem().extension() != ".reg")
        ++count;
    }
    return count;
  }

  // Returns the open handle, which the caller must close. An ASSERT cannot be used in a function
  // that returns a value, so a failure is recorded, the path is shown, and the test goes on with
  // whatever the handle holds.
  static HKEY Create(HKEY parent, const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(parent, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS)
        << path;
    return key;
  }
  static void SetText(HKEY key, const char* name, const std::string& text) {
    // The size includes the terminator, so "yes" is stored as 4 bytes. A failing ASSERT leaves
    // only this helper; the calling test carries on.
    ASSERT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
  }
  static std::string GetText(HKEY key, const char* name) {
    // Zero-filled because a REG_SZ value may be stored without its terminator; the zeros after the
    // data then end the string, provided the data is shorter than the buffer.
    char buffer[512] = {};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    LONG status =
        RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    // The status becomes part of the returned text, so a failed read shows up in the caller's
    // comparison. A missing value gives "<error 2>", which one test expects literally.
    if (status != ERROR_SUCCESS)
      return "<error " + std::to_string(status) + ">";
    return std::string(buffer);
  }
  // Collects the names in the order the enumeration gives them, so that tests can check the order
  // as well as the content.
  static std::vector<std::string> Subkeys(HKEY key) {
    std::vector<std::string> names;
    char name[256];
    for (DWORD i = 0;; ++i) {
      // The length is the buffer size on the way in and the name's length without terminator on
      // the way out. It has to be set again on each turn, or a short name would shrink the room
      // for the next one.
      DWORD length = sizeof name;
      LONG status = RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (status == ERROR_NO_MORE_ITEMS)
        break;
      EXPECT_EQ(status, ERROR_SUCCESS);
      // Without this break, an error other than the end of the list, such as one from a bad
      // handle, would be met again at every index and the loop would go on.
      if (status != ERROR_SUCCESS)
        break;
      names.emplace_back(name, length);
    }
    return names;
  }
  // A file that cannot be opened gives an empty string, so a check for a substring fails instead
  // of throwing.
  std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path dir_;
};

TEST_F(RegistryTest, KeysAndValuesAreCaseInsensitiveAndKeepTheirCase) {
  MakeMachine(machine::OsVersion::kWinXp);
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Vendor\\MixedCase");
  SetText(key, "ValueName", "one");
  SetText(key, "VALUENAME", "two");  // the same value: its name keeps the first case
  RegCloseKey(key);

  HKEY reopened = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\vendor\\MIXEDCASE", 0, KEY_READ, &reopened),
            ERROR_SUCCESS);
  EXPECT_EQ(GetText(reopened, "valuename"), "two");
  char name[64];
  DWORD name_length = sizeof name;
  ASSERT_EQ(RegEnumValue(reopened, 0, name, &name_length, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_STREQ(name, "ValueName");
  EXPECT_EQ(name_length, 9u);
  // The length still holds 9 from the call before. That doesn't matter here, because an index past
  // the last value is reported as the end of the list.
  EXPECT_EQ(RegEnumValue(reopened, 1, name, &name_length, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);

  HKEY vendor = nullptr;
  // KEY_READ alone would not do: the two keys below are created through this handle, which needs
  // KEY_CREATE_SUB_KEY.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software\\VENDOR", 0, KEY_READ | KEY_CREATE_SUB_KEY,
                         &vendor),
            ERROR_SUCCESS);
  RegCloseKey(Create(vendor, "beta"));
  RegCloseKey(Create(vendor, "Alpha"));
  // The order ignores case too. Compared by bytes, "MixedCase" would come before "beta", since 'M'
  // is 77 and 'b' is 98.
  EXPECT_THAT(Subkeys(vendor), ::testing::ElementsAre("Alpha", "beta", "MixedCase"));

  // Reopening a handle with an empty subkey gives a new handle to the same key.
  HKEY again = nullptr;
  ASSERT_EQ(RegOpenKeyEx(reopened, "", 0, 0x1001F, &again), ERROR_SUCCESS);
  EXPECT_NE(again, reopened);
  EXPECT_EQ(GetText(again, "ValueName"), "two");
  EXPECT_EQ(RegCloseKey(again), ERROR_SUCCESS);
  // Closing the same handle a second time is reported as an error and not silently accepted.
  EXPECT_EQ(RegCloseKey(again), static_cast<LONG>(ERROR_INVALID_HANDLE));
  RegCloseKey(reopened);
  RegCloseKey(vendor);

  HKEY missing = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Nobody", 0, KEY_READ, &missing),
            static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  // The failing call leaves its code in the last error as well as returning it.
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, CreateReportsDispositionAndClass) {
  MakeMachine(machine::OsVersion::kWinXp);
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\New\\Deep", 0, "key", 0, KEY_ALL_ACCESS,
                           nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(key);
  // Same key in other letters and with another class. The existing key is opened and the class
  // argument is ignored, so the class read back below is still "key".
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "software\\new\\deep", 0, "other", 0, KEY_READ,
                           nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  char class_name[16];
  DWORD class_length = sizeof class_name;
  ASSERT_EQ(RegQueryInfoKey(key, class_name, &class_length, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_STREQ(class_name, "key");
  EXPECT_EQ(class_length, 3u);
  // A handle opened for reading cannot write.
  EXPECT_EQ(RegSetValueEx(key, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>("\1\0\0\0"), 4),
            static_cast<LONG>(ERROR_ACCESS_DENIED));
  RegCloseKey(key);
}

TEST_F(RegistryTest, CreateBelowAHandleChecksItsKeyAndItsAccess) {
  MakeMachine(machine::OsVersion::kWinXp);
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Parent\\Existing"));
  HKEY reader = nullptr;
  // KEY_QUERY_VALUE is deliberately the only right of this handle, so that a refusal to create can
  // come only from the missing KEY_CREATE_SUB_KEY.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Parent", 0, KEY_QUERY_VALUE, &reader),
            ERROR_SUCCESS);
  HKEY doomed = Create(HKEY_CURRENT_USER, "Software\\Doomed");
  // The key is deleted by name while the handle to it stays open, which leaves doomed pointing at
  // a key that no longer exists.
  ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Doomed"), ERROR_SUCCESS);

  const struct {
    HKEY parent;
    const char* sub_key;
    LONG expected;
  } cases[] = {
      // A handle without KEY_CREATE_SUB_KEY opens what exists and creates nothing.
      {reader, "Existing", ERROR_SUCCESS},
      {reader, "New", ERROR_ACCESS_DENIED},
      // Below a key deleted through another handle, nothing comes back.
      {doomed, "Child", ERROR_KEY_DELETED},
      {doomed, "Child\\Grandchild", ERROR_KEY_DELETED},
  };
  for (const auto& c : cases) {
    // Reset on each turn, so that a refused call leaves it null and the close below is skipped.
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(c.parent, c.sub_key, 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
              c.expected)
        << c.sub_key;
    if (key)
      RegCloseKey(key);
  }
  // The refused calls must also have left nothing behind: neither the deleted key nor the new one
  // may be found by name.
  HKEY check = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Doomed", 0, KEY_READ, &check),
            static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Parent\\New", 0, KEY_READ, &check),
            static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  RegCloseKey(reader);
  RegCloseKey(doomed);
}

TEST_F(RegistryTest, KeysDeeperThanWindowsAllowsAreRefused) {
  MakeMachine(machine::OsVersion::kWinXp);
  std::string path = "Software\\Deep";
  // The starting path is already 2 levels deep and the loop adds 510 more, which makes 512. That
  // depth is still accepted, and a single level below it is refused.
  for (int depth = 2; depth < 512; ++depth)
    path += "\\K";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &key, nullptr),
            ERROR_SUCCESS);
  HKEY deeper = nullptr;
  EXPECT_EQ(RegCreateKeyEx(key, "K", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &deeper, nullptr),
            static_cast<LONG>(ERROR_INVALID_PARAMETER));
  RegCloseKey(key);

  // A profile hive with a key 100,000 levels deep is refused when loaded, not folded.
  std::string hive = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\n\n[A";
  // The text already opens with one "A", so 99,999 more make the 100,000 levels.
  for (int depth = 1; depth < 100000; ++depth)
    hive += "\\\\A";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the load reads it. The folder drive_c is what the machine sees as C:.
  std::ofstream(dir_ / "drive_c" / "hostile.dat") << hive << "] 1\n";
  EXPECT_EQ(RegLoadKey(HKEY_USERS, "Hostile", "C:\\hostile.dat"), static_cast<LONG>(ERROR_BADDB));
  // ERROR_BADDB doesn't tell why a hive was refused; the reason is kept as text in problem().
  EXPECT_THAT(machine::Registry::Current().problem(), ::testing::HasSubstr("levels deep"));
}

TEST_F(RegistryTest, ClassesRootEnumerationSurvivesRetriesAndChanges) {
  MakeMachine(machine::OsVersion::kWinXp);
  // The two lists overlap on purpose. The machine has b, d, f and the user has a, d, e, and the
  // merged view must show d once: a, b, d, e, f.
  for (const char* name : {"b", "d", "f"})
    RegCloseKey(
        Create(HKEY_LOCAL_MACHINE, ("Software\\Classes\\Merged\\" + std::string(name)).c_str()));
  for (const char* name : {"a", "d", "e"})
    RegCloseKey(
        Create(HKEY_CURRENT_USER, ("Software\\Classes\\Merged\\" + std::string(name)).c_str()));
  HKEY merged = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "Merged", 0, KEY_READ, &merged), ERROR_SUCCESS);
  // Asks for one index at a time, so the calls below can repeat an index or go backwards. A
  // failure comes back as the status in angle brackets, as in GetText.
  auto at = [&](DWORD index) {
    char name[16];
    DWORD length = sizeof name;
    LONG status = RegEnumKeyEx(merged, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    return status == ERROR_SUCCESS ? std::string(name) : "<" + std::to_string(status) + ">";
  };
  EXPECT_EQ(at(0), "a");
  EXPECT_EQ(at(1), "b");
  EXPECT_EQ(at(1), "b");  // asked again, as after a buffer too small
  EXPECT_EQ(at(3), "e");
  EXPECT_EQ(at(2), "d");  // backwards
  // A key added between two calls is seen at its place.
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Classes\\Merged\\c"));
  // With c in third place, d moves from index 2 to 3, and e and f follow at 4 and 5.
  EXPECT_EQ(at(3), "d");
  EXPECT_EQ(at(4), "e");
  EXPECT_EQ(at(5), "f");
  // 259 is ERROR_NO_MORE_ITEMS: six names fill the indexes 0 to 5.
  EXPECT_EQ(at(6), "<259>");
  EXPECT_THAT(Subkeys(merged), ::testing::ElementsAre("a", "b", "c", "d", "e", "f"));
  RegCloseKey(merged);
}

TEST_F(RegistryTest, BuffersTooSmallGiveMoreDataWithTheSizeNeeded) {
  MakeMachine(machine::OsVersion::kWinXp);
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Sizes");
  // The lengths are what the checks below rest on: the name has 17 characters and the text has 10,
  // or 11 bytes with its terminator.
  SetText(key, "A long value name", "0123456789");
  const BYTE blob[] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(RegSetValueEx(key, "Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
  // The size of 3 leaves the terminator out of the stored data.
  ASSERT_EQ(RegSetValueEx(key, "Unterminated", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3),
            ERROR_SUCCESS);
  RegCloseKey(Create(key, "A subkey with a long name"));

  // Size probe without a buffer.
  DWORD type = 0, size = 0;
  ASSERT_EQ(RegQueryValueEx(key, "a long value name", nullptr, &type, nullptr, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 11u);
  BYTE small[4];
  size = sizeof small;
  // A buffer of 4 bytes cannot hold 11. The call fails but still puts the needed size into the
  // length, so a caller can allocate that much and ask again.
  EXPECT_EQ(RegQueryValueEx(key, "A long value name", nullptr, nullptr, small, &size),
            static_cast<LONG>(ERROR_MORE_DATA));
  EXPECT_EQ(size, 11u);
  // REG_SZ data come back as the writer gave them, terminator or not.
  size = sizeof small;
  ASSERT_EQ(RegQueryValueEx(key, "Unterminated", nullptr, nullptr, small, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::memcmp(small, "abc", 3), 0);

  char name[8];
  DWORD name_length = sizeof name;
  BYTE data[64];
  DWORD data_length = sizeof data;
  // The name needs 18 characters here, its 17 plus the terminator. A successful call reports the
  // length without the terminator, so the two results differ by one in meaning.
  EXPECT_EQ(RegEnumValue(key, 0, name, &name_length, nullptr, nullptr, data, &data_length),
            static_cast<LONG>(ERROR_MORE_DATA));
  EXPECT_EQ(name_length, 18u);
  char big_name[32];
  name_length = sizeof big_name;
  // This time the name fits and only the data falls short, with room for 2 of its 6 bytes, which
  // shows that each buffer is checked on its own.
  data_length = 2;
  EXPECT_EQ(RegEnumValue(key, 1, big_name, &name_length, nullptr, &type, data, &data_length),
            static_cast<LONG>(ERROR_MORE_DATA));
  EXPECT_EQ(data_length, 6u);
  // A buffer of exactly the needed size is enough. Both lengths are set again, since the failed
  // call may have changed them.
  data_length = 6;
  name_length = sizeof big_name;
  ASSERT_EQ(RegEnumValue(key, 1, big_name, &name_length, nullptr, &type, data, &data_length),
            ERROR_SUCCESS);
  EXPECT_STREQ(big_name, "Blob");
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(std::memcmp(data, blob, 6), 0);

  name_length = sizeof name;
  EXPECT_EQ(RegEnumKeyEx(key, 0, name, &name_length, nullptr, nullptr, nullptr, nullptr),
            static_cast<LONG>(ERROR_MORE_DATA));
  // The 25 characters of the subkey's name plus the terminator.
  EXPECT_EQ(name_length, 26u);

  DWORD subkeys = 0, max_subkey = 0, values = 0, max_name = 0, max_data = 0;
  FILETIME written{};
  // The maximum lengths leave the terminator out, unlike the sizes reported for a buffer that is
  // too small: 25 for the subkey against 26 above, and 17 for the value name against 18.
  ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subkeys, &max_subkey, nullptr, &values,
                            &max_name, &max_data, nullptr, &written),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 1u);
  EXPECT_EQ(max_subkey, 25u);
  EXPECT_EQ(values, 3u);
  EXPECT_EQ(max_name, 17u);
  EXPECT_GE(max_data, 11u);
  // A FILETIME counts steps of 100 nanoseconds from 1601, so for a present-day time the high half
  // cannot be zero. This shows that a write time was really filled in.
  EXPECT_NE(written.dwHighDateTime, 0u);
  RegCloseKey(key);
}

// Deleting a key that has subkeys is refused on the NT family, while the 9x family removes the
// whole tree. The table holds the expected status for two versions of each.
TEST_F(RegistryTest, DeleteKeyFollowsTheMachinesWindowsFamily) {
  const struct {
    machine::OsVersion os;
    LONG with_subkeys;
  } cases[] = {
      {machine::OsVersion::kWinXp, static_cast<LONG>(ERROR_ACCESS_DENIED)},
      {machine::OsVersion::kNt4, static_cast<LONG>(ERROR_ACCESS_DENIED)},
      {machine::OsVersion::kWin98, ERROR_SUCCESS},
      {machine::OsVersion::kWinMe, ERROR_SUCCESS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(machine::OsShortName(c.os)));
    // The machine of the previous turn sits in the same folder and must go before another version
    // is built there.
    std::filesystem::remove_all(dir_);
    MakeMachine(c.os);
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\Tree\\Child\\Grandchild"));
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Tree"), c.with_subkeys);
    HKEY tree = nullptr;
    bool gone = RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Tree", 0, KEY_READ, &tree) ==
                static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    // The status alone is not enough: a refused delete must leave the key in place, and a
    // successful one must really have removed it.
    EXPECT_EQ(gone, c.with_subkeys == ERROR_SUCCESS);
    if (!gone)
      RegCloseKey(tree);
    // On NT the tree is still there and the grandchild has no subkeys, so it can be deleted. On 9x
    // it went with its parent and is not found.
    EXPECT_EQ(
        RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Tree\\Child\\Grandchild"),
        c.with_subkeys == ERROR_SUCCESS ? static_cast<LONG>(ERROR_FILE_NOT_FOUND) : ERROR_SUCCESS);
  }
}

TEST_F(RegistryTest, ClassesRootMergesUserClassesOverMachineClasses) {
  MakeMachine(machine::OsVersion::kWinXp);
  HKEY machine_key = Create(HKEY_LOCAL_MACHINE, "Software\\Classes\\.both");
  SetText(machine_key, "", "machinefile");
  RegCloseKey(machine_key);
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\Classes\\.both\\MachineOnly"));
  HKEY user_key = Create(HKEY_CURRENT_USER, "Software\\Classes\\.both");
  SetText(user_key, "", "userfile");
  RegCloseKey(user_key);
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Classes\\.both\\UserOnly"));

  HKEY both = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, ".both", 0, KEY_ALL_ACCESS, &both), ERROR_SUCCESS);
  // Both keys have a default value, and the user's one hides the machine's.
  EXPECT_EQ(GetText(both, ""), "userfile");
  // Subkeys are joined, not hidden: one from each side shows up below the same key.
  EXPECT_THAT(Subkeys(both), ::testing::ElementsAre("MachineOnly", "UserOnly"));
  // Writes go to the user's key, which exists; a new key under a machine-only class goes to the
  // machine's classes.
  SetText(both, "Written", "here");
  RegCloseKey(both);
  HKEY check = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Classes\\.both", 0, KEY_READ, &check),
            ERROR_SUCCESS);
  EXPECT_EQ(GetText(check, "Written"), "here");
  RegCloseKey(check);

  RegCloseKey(Create(HKEY_CLASSES_ROOT, "txtfile\\shell"));
  ASSERT_EQ(
      RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Classes\\txtfile\\shell", 0, KEY_READ, &check),
      ERROR_SUCCESS);
  RegCloseKey(check);
  // This looks for a value called ".txt" in the root itself and not for the default value of the
  // subkey .txt, so nothing is found.
  EXPECT_EQ(GetText(HKEY_CLASSES_ROOT, ".txt"), "<error 2>");
  HKEY txt = nullptr;
  // No line of this test creates the key; a new machine already comes with it.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, ".TXT", 0, KEY_READ, &txt), ERROR_SUCCESS);
  // A null name reads the default value, as the empty name does.
  EXPECT_EQ(GetText(txt, nullptr), "txtfile");
  RegCloseKey(txt);

  HKEY config = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_CONFIG, "", 0, KEY_READ, &config), ERROR_SUCCESS);
  RegCloseKey(config);
  EXPECT_EQ(RegOpenKeyEx(HKEY_DYN_DATA, "", 0, KEY_READ, &config), ERROR_SUCCESS);
  RegCloseKey(config);
  EXPECT_EQ(RegOpenKeyEx(HKEY_PERFORMANCE_DATA, "", 0, KEY_READ, &config),
            static_cast<LONG>(ERROR_CALL_NOT_IMPLEMENTED));
}

TEST_F(RegistryTest, UserHivesLoadUnloadAndSave) {
  MakeMachine(machine::OsVersion::kWinXp);
  // HKEY_USERS holds .DEFAULT and the logged-on user's SID.
  auto users = Subkeys(HKEY_USERS);
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[0], ".DEFAULT");
  EXPECT_EQ(users[1], machine::UserSidOf(dir_));

  HKEY source = Create(HKEY_CURRENT_USER, "Software\\Saved");
  SetText(source, "Kept", "yes");
  ASSERT_EQ(RegSaveKey(source, "C:\\saved.dat", nullptr), ERROR_SUCCESS);
  // Saving never replaces a file: the second call finds the one just written and is refused.
  EXPECT_EQ(RegSaveKey(source, "C:\\saved.dat", nullptr), static_cast<LONG>(ERROR_ALREADY_EXISTS));
  RegCloseKey(source);

  // The file is named in other letters than when it was saved, and is still found.
  ASSERT_EQ(RegLoadKey(HKEY_USERS, "Bob", "C:\\SAVED.DAT"), ERROR_SUCCESS);
  // The next two refusals have different causes but the same status. First the name Bob is taken,
  // then the file is already loaded, though under another name.
  EXPECT_EQ(RegLoadKey(HKEY_USERS, "Bob", "C:\\saved.dat"),
            static_cast<LONG>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(RegLoadKey(HKEY_USERS, "Carol", "C:\\saved.dat"),
            static_cast<LONG>(ERROR_SHARING_VIOLATION));
  HKEY bob = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_USERS, "Bob", 0, KEY_ALL_ACCESS, &bob), ERROR_SUCCESS);
  EXPECT_EQ(GetText(bob, "Kept"), "yes");
  SetText(bob, "Added", "while loaded");
  // The journal of a loaded hive stays out of the hive's folder, which programs list and copy.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "drive_c" / "saved.dat.journal"));
  EXPECT_EQ(LoadedHiveJournals(), 1u);
  // Unloading is refused as long as a handle into the hive is open, so bob has to be closed first.
  EXPECT_EQ(RegUnLoadKey(HKEY_USERS, "Bob"), static_cast<LONG>(ERROR_ACCESS_DENIED));
  RegCloseKey(bob);
  ASSERT_EQ(RegUnLoadKey(HKEY_USERS, "Bob"), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyEx(HKEY_USERS, "Bob", 0, KEY_READ, &bob),
            static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegUnLoadKey(HKEY_USERS, "Bob"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));

  // The unloaded hive's file holds the change, in the hive format; its journal, kept out of the
  // hive's folder, is gone.
  auto saved = dir_ / "drive_c" / "saved.dat";
  EXPECT_THAT(ReadFile(saved), ::testing::HasSubstr("\"Added\"=\"while loaded\""));
  EXPECT_EQ(LoadedHiveJournals(), 0u);

  // A missing file becomes a new hive; a garbled one is refused and left alone.
  ASSERT_EQ(RegLoadKey(HKEY_LOCAL_MACHINE, "Fresh", "C:\\fresh.dat"), ERROR_SUCCESS);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "drive_c" / "fresh.dat"));
  EXPECT_EQ(RegUnLoadKey(HKEY_LOCAL_MACHINE, "Fresh"), ERROR_SUCCESS);
  std::ofstream(dir_ / "drive_c" / "garbled.dat") << "not a hive\n";
  EXPECT_EQ(RegLoadKey(HKEY_USERS, "Garbled", "C:\\garbled.dat"), static_cast<LONG>(ERROR_BADDB));
  // The recorded reason gives the file and the line at which reading stopped, here the very first.
  EXPECT_THAT(machine::Registry::Current().problem(), ::testing::HasSubstr("garbled.dat:1:"));
  EXPECT_EQ(ReadFile(dir_ / "drive_c" / "garbled.dat"), "not a hive\n");
  // fresh.dat was unloaded above, so the refusal cannot come from the file being in use. It comes
  // from the parent key, which is neither HKEY_USERS nor HKEY_LOCAL_MACHINE.
  EXPECT_EQ(RegLoadKey(HKEY_CURRENT_USER, "X", "C:\\fresh.dat"),
            static_cast<LONG>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(RegUnLoadKey(HKEY_USERS, ".DEFAULT"), static_cast<LONG>(ERROR_ACCESS_DENIED));
}

TEST_F(RegistryTest, AHiveLoadedByOneProcessIsSeenByOthersUntilItEnds) {
  MakeMachine(machine::OsVersion::kWinXp);
  // The pipes keep the two processes in step. The child reports on one that the hive is loaded,
  // then waits on the other until the parent has looked at it. Without that wait the hive could be
  // gone before the parent's checks.
  int to_parent[2], to_child[2];
  ASSERT_EQ(::pipe(to_parent), 0);
  ASSERT_EQ(::pipe(to_child), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char go = 0;
    HKEY key = nullptr;
    // The chain stops at the first failure. The child passes its result on as a letter and an exit
    // code, since an assertion that fails there would not reach the parent's test result.
    bool ok = RegLoadKey(HKEY_USERS, "Bob", "C:\\bob.dat") == ERROR_SUCCESS &&
              RegCreateKeyEx(HKEY_USERS, "Bob\\Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &key, nullptr) == ERROR_SUCCESS &&
              RegSetValueEx(key, "From", 0, REG_SZ, reinterpret_cast<const BYTE*>("child"), 6) ==
                  ERROR_SUCCESS;
    RegCloseKey(key);
    char done = ok ? 'y' : 'n';
    if (::write(to_parent[1], &done, 1) != 1 || ::read(to_child[0], &go, 1) != 1)
      std::_Exit(1);
    // Ends through std::exit so that the exit handlers run, which std::_Exit would skip. The child
    // never unloads the hive itself, yet the parent expects it to be gone and its file written
    // once the child has ended.
    std::exit(ok ? 0 : 1);
  }
  char done = 0;
  // Blocks until the child has loaded the hive and written its value.
  ASSERT_EQ(::read(to_parent[0], &done, 1), 1);
  ASSERT_EQ(done, 'y');
  EXPECT_THAT(Subkeys(HKEY_USERS), ::testing::Contains("Bob"));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_USERS, "Bob\\Software", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(GetText(key, "From"), "child");
  RegCloseKey(key);
  // A name taken by another process is refused just like one taken by this process, even for a
  // different file.
  EXPECT_EQ(RegLoadKey(HKEY_USERS, "Bob", "C:\\other.dat"),
            static_cast<LONG>(ERROR_SHARING_VIOLATION));
  char go = 'g';
  ASSERT_EQ(::write(to_child[1], &go, 1), 1);
  int status = 0;
  // The remaining checks hold only after the child has ended, so it must be waited for first.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(RegOpenKeyEx(HKEY_USERS, "Bob", 0, KEY_READ, &key),
            static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  EXPECT_THAT(ReadFile(dir_ / "drive_c" / "bob.dat"), ::testing::HasSubstr("\"From\"=\"child\""));
  for (int fd : {to_parent[0], to_parent[1], to_child[0], to_child[1]})
    ::close(fd);
}

TEST_F(RegistryTest, UsersHoldTheUserBySidOnNtAndByNameOn9x) {
  const struct {
    machine::OsVersion os;
    bool by_sid;
  } cases[] = {
      {machine::OsVersion::kWin2000, true},
      {machine::OsVersion::kWin95, false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir_);
    MakeMachine(c.os);
    const std::string user_key = c.by_sid ? machine::UserSidOf(dir_) : "Ann";
    EXPECT_EQ(user_key.starts_with("S-1-5-21-"), c.by_sid) << user_key;
    EXPECT_THAT(Subkeys(HKEY_USERS), ::testing::ElementsAre(".DEFAULT", user_key));
    // Written through HKEY_USERS and looked up through HKEY_CURRENT_USER below, which shows that
    // both lead to the same key.
    HKEY user = Create(HKEY_USERS, (user_key + "\\Software\\Probe").c_str());
    RegCloseKey(user);
    HKEY current = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Probe", 0, KEY_READ, &current),
              ERROR_SUCCESS);
    RegCloseKey(current);
  }
}

TEST_F(RegistryTest, TwoProcessesAddingValuesConcurrentlyLoseNone) {
  MakeMachine(machine::OsVersion::kWinXp);
  // Created before the forks, so that both children merely open it and compete only over values.
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\Shared"));
  constexpr int kPerProcess = 300;
  pid_t children[2];
  for (int child = 0; child < 2; ++child) {
    children[child] = ::fork();
    ASSERT_GE(children[child], 0);
    if (children[child] == 0) {
      HKEY key = nullptr;
      if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Shared", 0, KEY_ALL_ACCESS, &key) != 0)
        std::_Exit(1);
      for (int i = 0; i < kPerProcess; ++i) {
        // The child's number is part of the name, as in "p0_150" and "p1_150", so no value
        // replaces another and any shortfall in the count is a lost write.
        std::string name = "p" + std::to_string(child) + "_" + std::to_string(i);
        DWORD number = static_cast<DWORD>(i);
        // Any status other than zero is a failure. The distinct exit codes tell which step failed:
        // 1 for opening, 2 for writing, 3 for flushing.
        if (RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4))
          std::_Exit(2);
        // The flush falls at i = 150, in the middle of the writing, when the other process may be
        // adding values too.
        if (i == kPerProcess / 2 && RegFlushKey(key) != ERROR_SUCCESS)
          std::_Exit(3);
      }
      std::exit(0);  // folds this process's hives
    }
  }
  // This process sees the others' values while they are written, without any flush.
  HKEY key = nullptr;
  // The handle is opened before the children are waited for and used for the count afterwards, so
  // it must show values that were added after it was opened.
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Shared", 0, KEY_READ, &key), ERROR_SUCCESS);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
  }
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                            nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, 2u * kPerProcess);
  RegCloseKey(key);

  // After the writers ended, the hive file alone holds everything.
  EXPECT_FALSE(
      std::filesystem::exists(machine::StateFolder(dir_) / "journals" / "system.reg.journal"));
  auto text = ReadFile(dir_ / "system.reg");
  for (int child = 0; child < 2; ++child) {
    // Steps of 37 check 9 names per process, from 0 to 296; the full number was already checked
    // through the count above.
    for (int i = 0; i < kPerProcess; i += 37)
      EXPECT_THAT(text, ::testing::HasSubstr("\"p" + std::to_string(child) + "_" +
                                             std::to_string(i) + "\"=dword:"));
  }
}

}  // namespace
}  // namespace win
