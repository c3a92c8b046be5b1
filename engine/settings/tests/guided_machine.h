// The fixture of the guided-migration tests: a settings machine with the shortcut map, status
// and script servers registered and, unless a test goes without them, the doubles of the outside
// application database and guided-migration server, fed through their files under "C:\Guided".
#ifndef ENGINE_SETTINGS_TESTS_GUIDED_MACHINE_H_
#define ENGINE_SETTINGS_TESTS_GUIDED_MACHINE_H_

#include <string>
#include <vector>

#include "engine/settings/detect_favrik_migration.h"
#include "engine/settings/tests/settings_machine.h"
#include "servers/options/tests/options_machine.h"

class GuidedMachineTest : public SettingsMachineTest {
 protected:
  static constexpr char kScriptsFolder[] = "C:\\Guided Scripts";

  void SetUp() override {
    SettingsMachineTest::SetUp();
    for (const char* server :
         {"KYVShortcutMap.dll", "TalvoraStatusImpl.dll", "KYVScript.dll", "VrnlShell.dll"})
      ASSERT_TRUE(
          options_testing::RegisterServer(std::string("Z:") + VRNL_COMPONENTS_DIR + "/" + server));
    if (!WithoutDoubles())
      RegisterDoubles();
    std::filesystem::create_directories(options_testing::HostOf("C:\\Guided"));
    std::filesystem::create_directories(options_testing::HostOf(kScriptsFolder));
  }

  // Tests of a machine without the outside servers answer true.
  virtual bool WithoutDoubles() const { return false; }

  static void RegisterDoubles() {
    for (const char* server : {"VrnlApplicationDatabase.dll", "VrnlGuidedMigrationServer.dll"})
      ASSERT_TRUE(options_testing::RegisterServer(std::string("Z:") + VRNL_TEST_MODULES_DIR + "/" +
                                                  server));
  }

  // Takes one double's registration away again.
  static void UnregisterDouble(const std::string& server) {
    win::HMODULE module =
        win::LoadLibrary((std::string("Z:") + VRNL_TEST_MODULES_DIR + "/" + server).c_str());
    auto entry = module ? reinterpret_cast<win::DllRegisterServerFunction>(
                              win::GetProcAddress(module, "DllUnregisterServer"))
                        : nullptr;
    ASSERT_TRUE(entry && entry() == win::S_OK);
  }

  // Builds the executor's guided-migration tree from what the doubles answer; the detection's
  // status.
  static StatusPtr DetectGuidedTree(ExecutorThread& executor) {
    StatusPtr status(new Status(0, 100));
    DetectFavrikMigration detection(executor, status);
    EXPECT_TRUE(detection.Initialize());
    EXPECT_TRUE(detection.Execute());
    detection.Finish();
    EXPECT_TRUE(status->IsFinished());
    return status;
  }

  // The applications the database lists: "path|script name|settings path;...".
  static void WriteApplications(const std::vector<std::string>& lines) {
    WriteLines("C:\\Guided\\applications.txt", lines);
  }
  // "name=value" lines of the doubles' settings.
  static void WriteSettings(const std::vector<std::string>& lines) {
    WriteLines("C:\\Guided\\settings.txt", lines);
  }
  // What the doubles were handed, a call a line.
  static std::string Calls() {
    return options_testing::ReadHostFile(options_testing::HostOf("C:\\Guided\\calls.txt"));
  }

 private:
  static void WriteLines(const std::string& file, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
      text += line + "\r\n";
    options_testing::WriteHostFile(options_testing::HostOf(file), text);
  }
};

#endif  // ENGINE_SETTINGS_TESTS_GUIDED_MACHINE_H_
