// A Deferred migration of two users between two machine processes: source-xp has Ann and Bob,
// each with a hive of their own, dest-xp only Ann. Both users' settings are stored from their
// own hives; the apply creates Bob on dest-xp (an account and SID of dest-xp, a profile folder, a
// hive copied from Default User, a ProfileList entry), writes his settings into his hive and his
// document below his profile, leaves Ann's settings as her own pass applied them, and the undo
// takes all of Bob away again. The same over Real-Time, where dest-xp reads Bob's hive of
// source-xp over the connection while source-xp holds it loaded for his pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/testing/sample_machines.h"
#include "tools/kyvengine/tests/engine_process.h"
#include "tools/kyvengine/tests/migrated_state.h"
#include "tools/kyvengine/tests/program_run.h"
#include "tools/kyvengine/tests/second_user.h"
#include "tools/kyvengine/tests/soap_run.h"

namespace {

namespace fs = std::filesystem;
using engine_testing::DriveCPath;
using engine_testing::kEngineFolder;
using engine_testing::ProgramOutcome;
using engine_testing::RegistryValue;
using engine_testing::RunEngineProgram;
using kyvengine_testing::Ask;
using kyvengine_testing::kBobsValues;
using kyvengine_testing::LoadedHive;
using kyvengine_testing::LocalSid;
using kyvengine_testing::ProfileImagePath;
using kyvengine_testing::ReadHostFile;
using kyvengine_testing::Soap;

constexpr char kPassword[] = "<Password>rzRVpxjfAAg=</Password>";
// "secret1" as a client sends it, enciphered with the engine's key.
constexpr char kServerPassword[] = "<Password>vkWS2ZOU5cg=</Password>";
constexpr char kLocals[] =
    "<ParentPath>All user profiles on source machine\\All local user profiles on source "
    "machine</ParentPath>";

std::string Selected(const std::string& name) {
  return "<AccountProfileObject><Name>" + name +
         "</Name><Selected>true</Selected></AccountProfileObject>";
}

bool HasUser(const fs::path& root, const std::string& name) {
  const ProgramOutcome list =
      engine_testing::RunProgram(root, "winmachine", {"user", root.string(), "list"});
  return ("\n" + list.output).find("\n" + name + "\n") != std::string::npos;
}

class MultiUserMigrationTest : public engine_testing::SampleMachinesTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeMachines("vrnl-multi-user-"));
    ASSERT_NO_FATAL_FAILURE(kyvengine_testing::AddBob(Source()));
  }

  // Stores Ann and Bob with the settings of Ann's template into the file the apply reads.
  static void StoreBothUsers() {
    const ProgramOutcome stored = Soap(
        Source(), {std::string("CreateKYVFile=<Path>C:\\Migration\\two.kyv</Path>") + kPassword,
                   "SetMultiUser=<IsMultiUser>true</IsMultiUser>",
                   std::string("SetUserTree=") + kLocals + Selected("Ann") + Selected("Bob"),
                   "LoadTemplate=<Path>" + std::string(kEngineFolder) + "\\ann.qmt</Path>",
                   "StartMigrating=<Wait>true</Wait>"});
    ASSERT_EQ(stored.status, 0) << stored.output;
    fs::copy_file(DriveCPath(Source(), "C:\\Migration\\two.kyv"),
                  DriveCPath(Destination(), "C:\\two.kyv"));
  }
  static std::unique_ptr<kyvengine_testing::ProgramRun> Session(const fs::path& root) {
    return std::make_unique<kyvengine_testing::ProgramRun>(
        root, VRNL_BINARY_DIR "/tests/kyvsession", std::vector<std::string>());
  }
  static ProgramOutcome Apply() {
    return Soap(Destination(), {std::string("LoadKYVFile=<Path>C:\\two.kyv</Path>") + kPassword,
                                "StartMigrating=<Wait>true</Wait>"});
  }
};

// Checks Bob on dest-xp as a migration of both users leaves him: his account of dest-xp's SID, his
// ProfileList entry and profile folder with his document, his settings in his own hive, and none
// of them in Ann's. Returns the folder of his profile.
std::string ExpectBobMigrated(const fs::path& source, const fs::path& destination) {
  EXPECT_TRUE(HasUser(destination, "Bob"));
  const std::string sid = LocalSid(destination, "Bob");
  const std::string machine_sid = RegistryValue(destination, "HKLM\\SAM", "MachineSid");
  EXPECT_EQ(sid.rfind(machine_sid + "-", 0), 0u) << sid;
  EXPECT_NE(sid, LocalSid(source, "Bob"));
  const std::string profile = ProfileImagePath(destination, sid);
  EXPECT_EQ(profile.rfind("C:\\Documents and Settings\\Bob", 0), 0u) << profile;
  if (profile.empty())
    return profile;
  EXPECT_TRUE(fs::is_directory(DriveCPath(destination, profile)));
  EXPECT_EQ(
      ReadHostFile(DriveCPath(destination, profile + "\\" + kyvengine_testing::kBobsDocument)),
      "Bob's notes on the move.\r\n");
  {
    LoadedHive hive(destination, profile + "\\NTUSER.DAT");
    EXPECT_TRUE(hive.IsLoaded());
    for (const auto& value : kBobsValues)
      EXPECT_EQ(hive.Value(value.key, value.name), value.data) << value.key << "\\" << value.name;
  }
  EXPECT_EQ(RegistryValue(destination, "HKCU\\Control Panel\\Mouse", "MouseSpeed"), "");
  return profile;
}

TEST_F(MultiUserMigrationTest, BobIsCreatedWithHisOwnSettingsAndTheUndoTakesHimAway) {
  ASSERT_NO_FATAL_FAILURE(StoreBothUsers());
  ASSERT_FALSE(HasUser(Destination(), "Bob"));
  const ProgramOutcome applied = Apply();
  ASSERT_EQ(applied.status, 0) << applied.output;

  const std::string profile = ExpectBobMigrated(Source(), Destination());
  kyvengine_testing::ExpectMigrated(Source(), Destination(), true);
  ASSERT_FALSE(profile.empty());
  const std::string sid = LocalSid(Destination(), "Bob");
  {
    // His hive began as Default User's.
    LoadedHive hive(Destination(), profile + "\\NTUSER.DAT");
    EXPECT_EQ(hive.Value("Control Panel\\International", "Locale"), "00000409");
  }

  const ProgramOutcome undone =
      RunEngineProgram(Destination(), "kyvengine", {"/UNDO", kyvengine_testing::kUndoFile});
  ASSERT_EQ(undone.status, 0) << undone.output;
  EXPECT_FALSE(HasUser(Destination(), "Bob"));
  EXPECT_EQ(ProfileImagePath(Destination(), sid), "");
  EXPECT_FALSE(fs::exists(DriveCPath(Destination(), profile)));
  EXPECT_FALSE(fs::exists(DriveCPath(Destination(), "C:\\Documents and Settings\\Bob")));
  kyvengine_testing::ExpectMigrated(Source(), Destination(), false);
  EXPECT_EQ(RegistryValue(Destination(), "HKCU\\Control Panel\\Mouse", "DoubleClickSpeed"), "");
}

// A profile that cannot be made on the destination fails the run: here Default User's hive is
// gone, so Bob's profile cannot be copied from it. Ann's pass still applies.
TEST_F(MultiUserMigrationTest, AProfileThatCannotBeCreatedFailsTheRun) {
  ASSERT_NO_FATAL_FAILURE(StoreBothUsers());
  fs::remove(DriveCPath(Destination(), "C:\\Documents and Settings\\Default User\\NTUSER.DAT"));
  const ProgramOutcome applied = Apply();
  EXPECT_NE(applied.status, 0) << applied.output;
  EXPECT_NE(applied.output.find("<faultcode>"), std::string::npos) << applied.output;
  EXPECT_EQ(RegistryValue(Destination(), "HKCU\\Software\\Sample Vendor\\Editor\\Settings", "Font"),
            "Courier New");
  const ProgramOutcome command_line =
      RunEngineProgram(Destination(), "kyvengine", {"/A", "C:\\two.kyv", "/PASSWORD", "secret1"});
  EXPECT_EQ(command_line.status, 1) << command_line.output;
}

// The same over Real-Time: source-xp serves, dest-xp connects, selects both users and migrates,
// reading Bob's hive of the source over the connection.
TEST_F(MultiUserMigrationTest, RealTimeCreatesBobWithHisOwnSettings) {
  ASSERT_NO_FATAL_FAILURE(PrepareRealTime(kyvengine_testing::TestPort()));
  fs::copy_file(EngineFolder(Source()) / "ann.qmt", EngineFolder(Destination()) / "ann.qmt");
  std::unique_ptr<kyvengine_testing::ProgramRun> source = Session(Source());
  Ask(*source, std::string("CreateServer=") + kServerPassword);
  ASSERT_TRUE(source->WaitFor("Waiting for connection...")) << source->Output();
  std::unique_ptr<kyvengine_testing::ProgramRun> destination = Session(Destination());
  const std::string connect = "CreateClient=<IpAddress>" + kyvengine_testing::AddressOf(Source()) +
                              "</IpAddress>" + kServerPassword;
  for (const std::string& request :
       {connect, std::string("SetMultiUser=<IsMultiUser>true</IsMultiUser>"),
        std::string("SetUserTree=") + kLocals + Selected("Ann") + Selected("Bob"),
        "LoadTemplate=<Path>" + std::string(kEngineFolder) + "\\ann.qmt</Path>",
        std::string("StartMigrating=<Wait>true</Wait>")}) {
    const std::string reply = Ask(*destination, request);
    ASSERT_EQ(reply.find("<faultcode>"), std::string::npos) << request << "\n"
                                                            << destination->Output();
  }
  destination.reset();
  source.reset();
  const std::string profile = ExpectBobMigrated(Source(), Destination());
  kyvengine_testing::ExpectMigrated(Source(), Destination(), true);
  ASSERT_FALSE(profile.empty());

  const ProgramOutcome undone =
      RunEngineProgram(Destination(), "kyvengine", {"/UNDO", kyvengine_testing::kUndoFile});
  ASSERT_EQ(undone.status, 0) << undone.output;
  EXPECT_FALSE(HasUser(Destination(), "Bob"));
  EXPECT_FALSE(fs::exists(DriveCPath(Destination(), profile)));
  kyvengine_testing::ExpectMigrated(Source(), Destination(), false);
}

// A Windows 98 source with user profiles on, Ann logged on and Bob with a profile of his own (his
// ProfileList entry names the folder that holds his USER.DAT), moved to dest-xp in a Deferred
// migration: Bob is created on dest-xp with his settings in his own hive and his document.
TEST_F(MultiUserMigrationTest, AWindows98SourceMovesBothProfilesToXp) {
  const fs::path old_pc = Source().parent_path() / "source-98";
  ASSERT_NO_FATAL_FAILURE(kyvengine_testing::RunWinmachine(
      old_pc, {"create", "--os", "98", "--computer", "OLD-PC", "--user", "Ann"}));
  // The engine installed as on source-xp, with the account-profile server of Windows 9x; Z: is
  // the host's files, a network drive.
  fs::copy(EngineFolder(Source()), EngineFolder(old_pc), fs::copy_options::recursive);
  for (const fs::directory_entry& server : fs::directory_iterator(VRNL_COMPONENTS_DIR)) {
    if (server.path().extension() == ".so" && server.path().filename() != "KYVAccountProfileNT.so")
      engine_testing::RunProgram(old_pc, "regsvr32", {"/s", "Z:" + server.path().string()});
  }
  ASSERT_NO_FATAL_FAILURE(
      kyvengine_testing::RunWinmachine(old_pc, {"drive", "Z:", "--type", "network"}));
  struct Setting {
    const char* key;
    const char* name;
    const char* type;
    const char* data;
  };
  const Setting anns[] = {
      {"HKCU\\Software\\Sample Vendor\\Editor\\Settings", "Font", "REG_SZ", "Courier New"},
      {"HKCU\\Software\\Sample Vendor\\Editor\\Settings", "FontSize", "REG_DWORD", "12"},
      {"HKCU\\Control Panel\\Mouse", "DoubleClickSpeed", "REG_SZ", "500"},
  };
  for (const Setting& setting : anns)
    ASSERT_NO_FATAL_FAILURE(
        kyvengine_testing::RunWinmachine(old_pc, {"reg", "add", setting.key, "/v", setting.name,
                                                  "/t", setting.type, "/d", setting.data, "/f"}));
  const fs::path bob = DriveCPath(old_pc, "C:\\WINDOWS\\Profiles\\Bob");
  fs::create_directories(bob / "My Documents");
  std::ofstream(bob / "USER.DAT", std::ios::binary)
      << "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\Bob\n\n"
      << "[Control Panel\\\\Mouse] 0\n\"DoubleClickSpeed\"=\"400\"\n\"MouseSpeed\"=\"2\"\n\n"
      << "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] 0\n"
      << "\"Personal\"=\"C:\\\\WINDOWS\\\\Profiles\\\\Bob\\\\My Documents\"\n\n"
      << "[Software\\\\Sample Vendor\\\\Editor\\\\Settings] 0\n\"Font\"=\"Lucida Console\"\n"
      << "\"FontSize\"=dword:0000000e\n";
  std::ofstream(bob / "My Documents" / "bob-report.txt", std::ios::binary)
      << "Bob's notes on the move.\r\n";
  ASSERT_NO_FATAL_FAILURE(kyvengine_testing::RunWinmachine(
      old_pc, {"reg", "add", "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\ProfileList\\Bob",
               "/v", "ProfileImagePath", "/d", "C:\\WINDOWS\\Profiles\\Bob", "/f"}));

  // Windows 9x keeps its users' profiles with no local account behind them: they are listed
  // among the domain's.
  const ProgramOutcome stored =
      Soap(old_pc, {std::string("CreateKYVFile=<Path>C:\\two.kyv</Path>") + kPassword,
                    "SetMultiUser=<IsMultiUser>true</IsMultiUser>",
                    "SetUserTree=<ParentPath>All user profiles on source machine\\All domain user "
                    "profiles on source machine</ParentPath>" +
                        Selected("Ann") + Selected("Bob"),
                    "LoadTemplate=<Path>" + std::string(kEngineFolder) + "\\ann.qmt</Path>",
                    "StartMigrating=<Wait>true</Wait>"});
  ASSERT_EQ(stored.status, 0) << stored.output;
  fs::copy_file(DriveCPath(old_pc, "C:\\two.kyv"), DriveCPath(Destination(), "C:\\two.kyv"));
  const ProgramOutcome applied = Apply();
  ASSERT_EQ(applied.status, 0) << applied.output;

  EXPECT_FALSE(ExpectBobMigrated(old_pc, Destination()).empty());
  for (const Setting& setting : anns) {
    const std::string shown = setting.type == std::string("REG_DWORD") ? "0xc" : setting.data;
    EXPECT_EQ(RegistryValue(Destination(), setting.key, setting.name), shown) << setting.name;
  }
}

}  // namespace
