/*
 * Checks that CreateMachine builds a complete machine root for the Windows versions tested, or
 * nothing if it refuses. The tests read the hive files back as text and look up what differs
 * between the NT family and Windows 9x: where the version is kept, how profiles are listed and
 * which keys exist at all. They also check that machine SIDs differ and that a refused call leaves
 * neither a folder nor a half-built one behind.
 */
#include "platform/machine/machine_setup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "platform/machine/hive_text.h"
#include "platform/machine/machine_root.h"

namespace machine {
namespace {

class MachineSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("machine_setup_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Parses the file afresh, so the checks see what is on disk. A missing file reads as empty text,
  // which ParseHive refuses with an exception that fails the test.
  std::unique_ptr<RegKey> Hive(const char* name) {
    std::ifstream in(dir_ / name);
    std::stringstream text;
    text << in.rdbuf();
    return ParseHive(text.str(), name, nullptr);
  }
  static std::u16string Text(const RegKey* key, std::u16string_view name) {
    // Callers pass the result of Find straight in, so a missing key arrives here as null. The
    // marker text turns it into a failed comparison and not a crash.
    if (!key || !key->FindValue(name))
      return u"<missing>";
    const auto& data = key->FindValue(name)->data;
    std::u16string text;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
      char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
      if (!c)
        break;
      text.push_back(c);
    }
    return text;
  }

  std::filesystem::path dir_;
};

TEST_F(MachineSetupTest, EachVersionGetsItsKeysAndFolders) {
  // The NT family keeps its version in the value CurrentVersion under Windows NT, Windows 9x in
  // VersionNumber under Windows. The folder for documents moves too: to the user's profile on NT,
  // to one shared folder on 9x.
  const struct {
    OsVersion os;
    const char16_t* version_key;
    const char16_t* version_value;
    const char16_t* version;
    const char* documents;
  } cases[] = {
      {OsVersion::kWinXp, u"Windows NT", u"CurrentVersion", u"5.1",
       "drive_c/Documents and Settings/Ann/My Documents"},
      {OsVersion::kWin2000, u"Windows NT", u"CurrentVersion", u"5.0",
       "drive_c/Documents and Settings/Ann/My Documents"},
      {OsVersion::kNt4, u"Windows NT", u"CurrentVersion", u"4.0",
       "drive_c/WINNT/Profiles/Ann/Personal"},
      {OsVersion::kWinMe, u"Windows", u"VersionNumber", u"4.90.3000", "drive_c/My Documents"},
      {OsVersion::kWin98, u"Windows", u"VersionNumber", u"4.10.2222", "drive_c/My Documents"},
      {OsVersion::kWin95, u"Windows", u"VersionNumber", u"4.00.950", "drive_c/My Documents"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(OsShortName(c.os)));
    // CreateMachine refuses a folder that already has files in it, so the machine of the previous
    // round must go first.
    std::filesystem::remove_all(dir_);
    CreateMachine(dir_, {c.os, "SOURCE-PC", "Ann", "Org"});
    EXPECT_TRUE(IsMachineRoot(dir_));
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / c.documents));
    // The path goes through the c: entry in dosdevices, so this fails if the drive does not lead
    // to the folder with the programs.
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "dosdevices" / "c:" / "Program Files"));
    auto system = Hive("system.reg");
    // The version has to be recognisable from the system hive alone, without being told what was
    // asked for.
    EXPECT_EQ(OsVersionOfSystem(*system), c.os);
    const RegKey* version =
        system->Find({u"Software", u"Microsoft", c.version_key, u"CurrentVersion"});
    EXPECT_EQ(Text(version, c.version_value), c.version);
    EXPECT_EQ(Text(version, u"RegisteredOrganization"), u"Org");
    const bool nt = IsNtFamily(c.os);
    const RegKey* winlogon =
        system->Find({u"Software", u"Microsoft", nt ? u"Windows NT" : u"Windows", u"CurrentVersion",
                      u"Winlogon"});
    EXPECT_EQ(Text(winlogon, u"DefaultUserName"), u"Ann");
    const RegKey* profiles =
        system->Find({u"Software", u"Microsoft", u"Windows NT", u"CurrentVersion", u"ProfileList"});
    // Compares presence with the family, so it fails both when the key is missing on NT and when
    // it turns up on 9x.
    EXPECT_EQ(profiles != nullptr, nt);
    const RegKey* logon = system->Find({u"Network", u"Logon"});
    EXPECT_EQ(logon != nullptr, !nt);
    const RegKey* environment = system->Find(
        {u"System", u"CurrentControlSet", u"Control", u"Session Manager", u"Environment"});
    EXPECT_EQ(environment != nullptr, nt);
    auto user = Hive("user.reg");
    const RegKey* shell = user->Find(
        {u"Software", u"Microsoft", u"Windows", u"CurrentVersion", u"Explorer", u"Shell Folders"});
    // Asks only that the folder is recorded, since its path depends on the version.
    EXPECT_NE(Text(shell, u"Personal"), u"<missing>");
    EXPECT_NE(Text(shell, u"Desktop"), u"<missing>");
  }
}

// Each version keeps its profile list where it reads it: by SID under Windows NT, with the SID's
// bytes, by user name under Windows 9x with user profiles on; the NT family has a Default User
// profile whose hive new profiles are copied from.
TEST_F(MachineSetupTest, ProfilesAreListedAsEachVersionKeepsThem) {
  const struct {
    OsVersion os;
    const char* default_user;  // the Default User folder, none on 9x
    const char16_t* image;     // the user's ProfileImagePath
  } cases[] = {
      {OsVersion::kWinXp, "drive_c/Documents and Settings/Default User",
       u"%SystemDrive%\\Documents and Settings\\Ann"},
      {OsVersion::kNt4, "drive_c/WINNT/Profiles/Default User", u"%SystemRoot%\\Profiles\\Ann"},
      {OsVersion::kWin98, nullptr, u"C:\\WINDOWS\\Profiles\\Ann"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(OsShortName(c.os)));
    std::filesystem::remove_all(dir_);
    CreateMachine(dir_, {c.os, "SOURCE-PC", "Ann", "Org"});
    auto system = Hive("system.reg");
    const bool nt = IsNtFamily(c.os);
    const std::string sid = UserSidOf(dir_);
    // Windows 9x has no user SIDs, and an empty string reports that.
    EXPECT_EQ(sid.empty(), !nt);
    // The entry is named by SID on NT and by user name on 9x. A SID is plain ASCII, so widening it
    // character by character is enough.
    const RegKey* entry =
        system->Find({u"Software", u"Microsoft", nt ? u"Windows NT" : u"Windows", u"CurrentVersion",
                      u"ProfileList", nt ? std::u16string(sid.begin(), sid.end()) : u"Ann"});
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Text(entry, u"ProfileImagePath"), c.image);
    // The NT paths start with a variable and need type 2, the string type whose variables are
    // expanded; the 9x path is complete and is a plain string, type 1.
    EXPECT_EQ(entry->FindValue(u"ProfileImagePath")->type, nt ? 2u : 1u);
    EXPECT_EQ(entry->FindValue(u"SID") != nullptr, nt);
    if (!c.default_user)
      continue;
    const std::filesystem::path folder = dir_ / c.default_user;
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Desktop"));
    // The profile's hive is in the same text format as the .reg files, so the same parser reads
    // it.
    std::ifstream in(folder / "NTUSER.DAT");
    std::stringstream text;
    text << in.rdbuf();
    auto hive = ParseHive(text.str(), "NTUSER.DAT", nullptr);
    const RegKey* shell = hive->Find({u"Software", u"Microsoft", u"Windows", u"CurrentVersion",
                                      u"Explorer", u"User Shell Folders"});
    // The variable stays unexpanded, so the same text is right for whichever user the hive is
    // copied to.
    EXPECT_EQ(Text(shell, u"Desktop"), u"%USERPROFILE%\\Desktop");
  }
}

// The machine SID is drawn at random: machines of one computer name have SIDs of their own.
TEST_F(MachineSetupTest, MachinesOfOneNameHaveSidsOfTheirOwn) {
  // A set drops duplicates, so it reaches three entries only if the three SIDs differ.
  std::set<std::string> sids;
  for (int i = 0; i < 3; ++i) {
    std::filesystem::remove_all(dir_);
    CreateMachine(dir_, {OsVersion::kWinXp, "SOURCE-PC", "Ann", ""});
    const std::string sid = UserSidOf(dir_);
    // Both ends are fixed: the usual prefix of machine and domain SIDs, and 1000 as the user's own
    // number. What differs must therefore lie between them, in the machine's part.
    EXPECT_TRUE(sid.starts_with("S-1-5-21-") && sid.ends_with("-1000")) << sid;
    sids.insert(sid);
  }
  EXPECT_EQ(sids.size(), 3u);
}

TEST_F(MachineSetupTest, RefusesBadNamesAndExistingFoldersLeavingNothingBehind) {
  // A space in the computer name and a slash in the user name are refused, and the folder must not
  // exist after either attempt.
  EXPECT_THROW(CreateMachine(dir_, {OsVersion::kWinXp, "BAD NAME", "Ann", ""}), MachineError);
  EXPECT_THROW(CreateMachine(dir_, {OsVersion::kWinXp, "PC", "A/nn", ""}), MachineError);
  EXPECT_FALSE(std::filesystem::exists(dir_));
  std::filesystem::create_directories(dir_);
  std::ofstream(dir_ / "keep.txt") << "mine";
  // The names are valid this time, so the folder that is already there must be the cause. The file
  // in it has to survive the refusal.
  EXPECT_THROW(CreateMachine(dir_, {OsVersion::kWinXp, "PC", "Ann", ""}), MachineError);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "keep.txt"));
  EXPECT_FALSE(IsMachineRoot(dir_));
  // For a root called x, this gives ".x.building" beside it. The loop looks for names that begin
  // this way, so one with further characters at the end is found as well, and it runs last in
  // order to cover the three refused calls.
  const std::string leftover = "." + dir_.filename().string() + ".building";
  for (const auto& entry : std::filesystem::directory_iterator(dir_.parent_path()))
    EXPECT_NE(entry.path().filename().string().rfind(leftover, 0), 0u) << entry.path();
}

}  // namespace
}  // namespace machine
