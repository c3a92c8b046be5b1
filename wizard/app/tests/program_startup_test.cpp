// The wizard program started as a person starts it, on a machine of its own: its responder takes
// its answers from a script and saves a screenshot of every box and dialog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/testing/sample_machines.h"

namespace {

namespace fs = std::filesystem;
using engine_testing::ShellQuoted;

constexpr char kEulaKey[] = "HKLM\\SOFTWARE\\Talvora Systems\\Varnell Tan Pro\\4.0\\Settings";
// The engine's class, registered from the program's Components folder.
constexpr char kEngineClass[] =
    "HKCR\\CLSID\\{C313A386-DBC6-41F6-888A-7E4854A06C09}\\InprocServer32";

class ProgramStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("vrnl-wizard-program-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    machine_ = folder_ / "machine";
    ASSERT_EQ(engine_testing::RunShell(ShellQuoted(VRNL_BIN_DIR "/winmachine") + " create " +
                                       ShellQuoted(machine_.string()) +
                                       " --os xp --computer SOURCE-PC --user Ann")
                  .status,
              0);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs the program with the responder's lines; the file names of its screenshots, in order.
  std::vector<std::string> Start(const std::string& name,
                                 const std::vector<std::string>& script,
                                 const std::string& image = std::string()) {
    const fs::path rules = folder_ / (name + ".rules");
    std::ofstream out(rules);
    for (const std::string& line : script)
      out << line << '\n';
    out.close();
    const fs::path shots = folder_ / name;
    const engine_testing::ProgramOutcome outcome = engine_testing::RunShell(
        "VRNL_MACHINE=" + ShellQuoted(machine_.string()) +
        (image.empty() ? std::string() : " VRNL_IMAGE=" + ShellQuoted(image)) +
        " VRNL_RESPONDER_SCRIPT=" + ShellQuoted(rules.string()) +
        " VRNL_SCREENSHOTS=" + ShellQuoted(shots.string()) +
        " QT_QPA_PLATFORM=offscreen timeout 120 " + ShellQuoted(VRNL_BIN_DIR "/VarnellTanPro"));
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    std::vector<std::string> shown;
    if (fs::exists(shots))
      for (const fs::directory_entry& entry : fs::directory_iterator(shots))
        shown.push_back(entry.path().filename().string());
    std::sort(shown.begin(), shown.end());
    return shown;
  }

  fs::path folder_;
  fs::path machine_;
};

TEST_F(ProgramStartupTest, TheLicenceIsAskedOnceAndTheSheetOpensOnTheWelcomePage) {
  // Agree, then close the wizard from its welcome page.
  EXPECT_EQ(Start("first", {"dialog 3801 License Agreement", "dialog 2 Varnell Tan Pro"}),
            (std::vector<std::string>{"1-Varnell_Tan_Pro_License_Agreement.png",
                                      "2-Varnell_Tan_Pro.png"}));
  EXPECT_EQ(engine_testing::RegistryValue(machine_, kEulaKey, "Eula"), "0x1");
  EXPECT_NE(engine_testing::RegistryValue(machine_, kEngineClass, ""), "");
  // Agreed once: the next start goes straight to the sheet.
  EXPECT_EQ(Start("second", {"dialog 2 Varnell Tan Pro"}),
            std::vector<std::string>{"1-Varnell_Tan_Pro.png"});
}

TEST_F(ProgramStartupTest, WithoutItsComponentsTheProgramSaysSoAndEnds) {
  // A program folder without Components on a machine where nothing is registered.
  EXPECT_EQ(Start("missing", {"box 1 security rights"}, "C:\\Empty\\VarnellTanPro.exe"),
            std::vector<std::string>{"1-You_must_have_security_rights_to_run_thi.png"});
  EXPECT_EQ(engine_testing::RegistryValue(machine_, kEulaKey, "Eula"), "");
}

}  // namespace
