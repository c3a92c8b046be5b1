// Migrations between a real Wine prefix and the sample XP machines. The prefix is made by Wine
// itself (`wineboot -i`) with the home folder of the test, so Wine links the user's Documents,
// Desktop, Music ... there; settings go in with `wine reg add`, and the engine is installed in the
// prefix as on the sample machines. A decoy tree elsewhere on the host must never reach a KYV
// file, and Wine must still run on the prefix after an apply.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/testing/sample_machines.h"
#include "tools/kyvengine/tests/migrated_state.h"

namespace {

namespace fs = std::filesystem;
using engine_testing::DriveCPath;
using engine_testing::kEngineFolder;
using engine_testing::ProgramOutcome;
using engine_testing::RegistryValue;
using engine_testing::RunShell;
using engine_testing::ShellQuoted;
using kyvengine_testing::ReadHostFile;

constexpr char kEditorSettings[] = "HKCU\\Software\\Sample Vendor\\Editor\\Settings";

class WinePrefixMigrationTest : public engine_testing::SampleMachinesTest {
 protected:
  // One prefix for the run of the test program: wineboot takes a while.
  static void SetUpTestSuite() {
    ready_ = false;
    if (!MakeMachines("vrnl-wine-"))
      return;
    fs::create_directories(Home() / "Documents");
    fs::create_directories(Decoy());
    std::ofstream(Decoy() / "decoy-secret.txt") << "decoy-content-on-the-host";
    std::ofstream(Home() / "Documents" / "wine-report.txt") << "Wine user's report";
    const std::string editor =
        "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\"
        "EDITOR.EXE";
    const ProgramOutcome made =
        Wine({"wineboot -i",
              "wine reg add " + ShellQuoted(kEditorSettings) + " /v Font /d 'Wine Sans' /f",
              "wine reg add 'HKLM\\Software\\Sample Vendor\\Editor' /v InstallDir /d "
              "'C:\\Program Files\\Sample Editor' /f",
              "wine reg add " + ShellQuoted(editor) + " /ve /d " +
                  ShellQuoted("C:\\Program Files\\Sample Editor\\EDITOR.EXE") + " /f"});
    if (made.status != 0) {
      ADD_FAILURE() << "the prefix could not be made: " << made.output;
      return;
    }
    if (!fs::is_symlink(Prefix() / "drive_c" / "users" / User() / "Documents")) {
      ADD_FAILURE() << "wineboot linked no Documents for " << User();
      return;
    }
    ready_ = InstallEngine();
  }

  // The prefix's user: Wine names it after the Unix user.
  static std::string User() {
    std::error_code ec;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(Prefix() / "drive_c" / "users", ec)) {
      if (entry.path().filename() != "Public")
        return entry.path().filename().string();
    }
    return std::string();
  }
  static fs::path Folder() { return Source().parent_path(); }
  static fs::path Prefix() { return Folder() / "wine"; }
  static fs::path Home() { return Folder() / "home"; }
  static fs::path Decoy() { return Folder() / "decoy"; }

  // Wine commands on the prefix, one after the other, each bounded in time, without a display;
  // the wineserver they start is waited for, so that the hives are written when they return.
  static ProgramOutcome Wine(const std::vector<std::string>& commands) {
    std::string script = "export HOME=" + ShellQuoted(Home().string()) +
                         " WINEPREFIX=" + ShellQuoted(Prefix().string()) +
                         " WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d; unset DISPLAY "
                         "WAYLAND_DISPLAY; ";
    for (const std::string& command : commands)
      script += "timeout 240 " + command + " && ";
    return RunShell(script + "timeout 60 wineserver -w");
  }

  // The engine's servers registered in the prefix, its folder (scripts, approvals, options and
  // Ann's template) as source-xp has it, the sample editor's program, and the stand-ins.
  static bool InstallEngine() {
    for (const fs::directory_entry& server : fs::directory_iterator(VRNL_COMPONENTS_DIR)) {
      if (server.path().extension() != ".so")
        continue;
      std::string path = server.path().string();
      std::replace(path.begin(), path.end(), '/', '\\');
      engine_testing::RunProgram(Prefix(), "regsvr32", {"/s", "Z:" + path});
    }
    std::error_code ec;
    fs::copy(EngineFolder(Source()), EngineFolder(Prefix()), fs::copy_options::recursive, ec);
    const fs::path editor = DriveCPath(Prefix(), "C:\\Program Files\\Sample Editor\\EDITOR.EXE");
    fs::create_directories(editor.parent_path(), ec);
    std::ofstream(editor) << "stand-in";
    // Windows's shell and registry editor, which an apply ends and starts, as our stand-ins.
    ProgramOutcome mapped;
    for (const char* program : {"explorer", "regedit"}) {
      mapped = engine_testing::RunProgram(
          Prefix(), "winmachine",
          {"program", Prefix().string(), std::string("C:\\windows\\") + program + ".exe",
           std::string(VRNL_BINARY_DIR "/bin/standin_") + program});
      if (mapped.status != 0)
        break;
    }
    if (ec || mapped.status != 0)
      ADD_FAILURE() << ec.message() << mapped.output;
    return !ec && mapped.status == 0;
  }

  // kyvengine on `root` as a program of the engine's folder, bounded in time.
  static ProgramOutcome Engine(const fs::path& root, const std::vector<std::string>& arguments) {
    std::string command = "VRNL_MACHINE=" + ShellQuoted(root.string()) + " VRNL_IMAGE=" +
                          ShellQuoted(std::string(kEngineFolder) + "\\kyvengine.exe") +
                          " timeout 240 " + ShellQuoted(VRNL_BINARY_DIR "/bin/kyvengine");
    for (const std::string& argument : arguments)
      command += " " + ShellQuoted(argument);
    return RunShell(command);
  }

  void SetUp() override { ASSERT_TRUE(ready_) << "the Wine prefix could not be made"; }

  inline static bool ready_ = false;
};

TEST_F(WinePrefixMigrationTest, TheWineUsersSettingsAndDocumentsMoveToAnnOnXP) {
  const ProgramOutcome stored =
      Engine(Prefix(), {"/D", "C:\\wine.kyv", "/T", "ann.qmt", "/PASSWORD", "secret1"});
  ASSERT_EQ(stored.status, 0) << stored.output;
  const std::string kyv = ReadHostFile(DriveCPath(Prefix(), "C:\\wine.kyv"));
  // The user's document, reached through Wine's link, is in the file; the host outside the prefix
  // and its linked folders is not.
  EXPECT_NE(kyv.find("wine-report.txt"), std::string::npos);
  EXPECT_EQ(kyv.find("decoy-secret"), std::string::npos);
  EXPECT_EQ(kyv.find("decoy-content"), std::string::npos);

  fs::copy_file(DriveCPath(Prefix(), "C:\\wine.kyv"), DriveCPath(Destination(), "C:\\wine.kyv"));
  const ProgramOutcome applied =
      Engine(Destination(), {"/A", "C:\\wine.kyv", "/PASSWORD", "secret1"});
  ASSERT_EQ(applied.status, 0) << applied.output;
  EXPECT_EQ(ReadHostFile(DriveCPath(
                Destination(), "C:\\Documents and Settings\\Ann\\My Documents\\wine-report.txt")),
            "Wine user's report");
  EXPECT_FALSE(fs::exists(Destination() / "drive_c" / "users"));
  EXPECT_EQ(RegistryValue(Destination(), kEditorSettings, "Font"), "Wine Sans");
}

TEST_F(WinePrefixMigrationTest, AnnsSettingsAndDocumentsMoveToTheWineUser) {
  const ProgramOutcome stored =
      Engine(Source(), {"/D", "C:\\Migration\\ann.kyv", "/T", "ann.qmt", "/PASSWORD", "secret1"});
  ASSERT_EQ(stored.status, 0) << stored.output;
  fs::copy_file(DriveCPath(Source(), "C:\\Migration\\ann.kyv"),
                DriveCPath(Prefix(), "C:\\ann.kyv"));
  const ProgramOutcome applied = Engine(Prefix(), {"/A", "C:\\ann.kyv", "/PASSWORD", "secret1"});
  ASSERT_EQ(applied.status, 0) << applied.output;

  // Ann's documents land where the Wine user sees them: the linked Documents and Desktop.
  EXPECT_EQ(ReadHostFile(Home() / "Documents" / "report.txt"),
            ReadHostFile(
                DriveCPath(Source(), "C:\\Documents and Settings\\Ann\\My Documents\\report.txt")));
  EXPECT_TRUE(fs::exists(Home() / "notes.txt"));
  EXPECT_FALSE(fs::exists(Prefix() / "drive_c" / "users" / "Administrator"));
  EXPECT_FALSE(fs::exists(Prefix() / "drive_c" / "Documents and Settings" / "Ann"));

  // Wine reads the settings the apply wrote, and still runs on the prefix.
  const ProgramOutcome query =
      Wine({"wine reg query " + ShellQuoted(kEditorSettings) + " /v Font"});
  EXPECT_EQ(query.status, 0) << query.output;
  EXPECT_NE(query.output.find("Courier New"), std::string::npos) << query.output;
  const ProgramOutcome version = Wine({"wine cmd /c ver"});
  EXPECT_EQ(version.status, 0) << version.output;
  EXPECT_NE(version.output.find("Windows"), std::string::npos) << version.output;
}

}  // namespace
