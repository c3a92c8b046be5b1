/*
 * Drives the shell command at a library function, written as library::function, and at a program,
 * then judges it by what is left behind: a registry value, a debug line or a file. One test goes
 * through a script's Execute call and the executor's event sink, the others through the fixture's
 * Run, which builds a command on the shared executor and returns its outcome.
 */
#include "engine/executor/shell_access_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/executor/tests/undo_script_test.h"
#include "platform/win/process.h"
#include "shared/paths/install_path.h"
#include "shared/paths/registry_path.h"

namespace {

using registry_testing::ReadString;

class ShellAccessCommandTest : public undo_testing::UndoScriptTest {
 protected:
  // The test extension library as the install folder's KYVSystemExt.dll.
  static void InstallExtension() {
    const std::filesystem::path folder =
        options_testing::HostOf(InstallPath::GetInstance().GetPath()) / "ScriptExtensions";
    std::filesystem::create_directories(folder);
    // Scripts name the library with .dll while the file put here ends in .so. copy_file fails when
    // the target is already there, so the folder must not hold it yet.
    std::filesystem::copy_file(VRNL_TEST_MODULES_DIR "/TestExt.so", folder / "KYVSystemExt.so");
  }
  bool Run(const std::string& command, const std::string& parameters, bool wait = false) {
    return ShellAccessCommand(&executor_, command, parameters, wait).Execute();
  }
};

TEST_F(ShellAccessCommandTest, AnExtensionHandsItsResultToTheScriptUnderTheMigrationsUser) {
  InstallExtension();
  ASSERT_NO_FATAL_FAILURE(LoadSecondUserHive());
  // HKCU now leads to the second user's hive, which has to be loaded first.
  Storer().SetProfileContext(RegistryPath("HKCU"), RegistryPath(registry_testing::kBobRoot));
  RunApply(
      "Execute(\"KYVSystemExt.dll::StoreText\", \"Office\");\n"
      "got = RetrieveValue(\"HKCU\\Software\\ExtensionTest\", \"Text\", FALSE);\n"
      "SetValue(\"HKLM\\Software\\Check\", \"Got\", got, STRING);\n");
  EXPECT_EQ(
      ReadString(std::string(registry_testing::kBobRoot) + "\\Software\\ExtensionTest", "Text"),
      "Office");
  EXPECT_EQ(ReadString("HKLM\\Software\\Check", "Got"), "Office");
  EXPECT_EQ(CountLines(debug_,
                       "Executed \" KYVSystemExt.dll::StoreText \", with parameters \" "
                       "Office \""),
            1);
}

TEST_F(ShellAccessCommandTest, LibrariesAreTriedInTheExtensionsFolderThenByName) {
  // Not in the extensions folder: found by its bare name.
  ASSERT_TRUE(Run("TestExt.dll::StoreText", "by name"));
  EXPECT_EQ(ReadString("HKCU\\Software\\ExtensionTest", "Text"), "by name");

  EXPECT_FALSE(Run("TestExt.dll::", "x"));
  EXPECT_FALSE(Run("TestExt.dll::NoSuchFunction", "x"));
  EXPECT_FALSE(Run("Missing.dll::StoreText", "x"));
  EXPECT_EQ(CountLines(debug_,
                       "Could not Execute \" Missing.dll::StoreText\" , with parameters "
                       "\" x \""),
            1);
  // Cleared so that the empty log below speaks for the empty command and the counted one alone.
  debug_.Clear();
  EXPECT_FALSE(Run("", "x"));
  {
    // A counting pass counts the command and runs nothing.
    CommandCountingScope counting(StatusPtr(new Status(0, 100)), false, nullptr);
    // The same call succeeded above, so false here comes from the counting scope.
    EXPECT_FALSE(Run("TestExt.dll::StoreText", "counted"));
  }
  EXPECT_TRUE(debug_.lines().empty());
  EXPECT_EQ(ReadString("HKCU\\Software\\ExtensionTest", "Text"), "by name");
}

TEST_F(ShellAccessCommandTest, AProgramStartedWithTheWaitFlagIsWaitedFor) {
  const std::filesystem::path done = dir_ / "done.txt";
  const std::filesystem::path program = dir_ / "slow.sh";
  // The delay makes the wait visible: without it the file would not be there yet when the test
  // reads it.
  options_testing::WriteHostFile(
      program, "#!/bin/sh\nsleep 0.2\nprintf '%s' \"$1\" > '" + done.string() + "'\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  ASSERT_TRUE(win::SetProgramMapping("C:\\Tools\\Slow.exe", program.string()));
  options_testing::WriteHostFile(options_testing::HostOf("C:\\Tools\\Slow.exe"), "MZ");

  ASSERT_TRUE(Run("C:\\Tools\\Slow.exe", "waited", true));
  EXPECT_EQ(options_testing::ReadHostFile(done), "waited");
  // No mapping and no file exist for this path, so the start fails.
  EXPECT_FALSE(Run("C:\\Tools\\None.exe", "", true));
}

}  // namespace
