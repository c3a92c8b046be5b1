/*
 * Registers files by leaving a command under the machine's RunOnce key, so that the registration
 * program runs at the next start instead of at once. The tests follow one file from the choice of
 * the program, through the checks that may turn the file away, to the name its value gets and the
 * line it holds. They read the registry and the log afterwards, because a refused file is to leave
 * no trace in either.
 */
#include "engine/executor/register_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/executor/tests/registry_machine_test.h"
#include "servers/options/tests/options_machine.h"
#include "shared/errors/string_utility.h"
#include "shared/paths/install_path.h"

namespace {

using registry_testing::ReadString;
using registry_testing::ValueNames;

constexpr char kRunOnce[] = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

class RegisterCommandTest : public registry_testing::RegistryMachineTest {
 protected:
  void SetUp() override {
    RegistryMachineTest::SetUp();
    // The path is worked out after the base SetUp, because the system folder belongs to the
    // machine made there.
    system_program_ = FilePath(FilePath::GetSystemDirectory(), "REGSVR32.EXE").GetString();
  }

  // The registration program is a stand-in file: it is only named, never run.
  static void PutProgram(const std::string& path) {
    options_testing::WriteHostFile(options_testing::HostOf(path), "stand-in");
  }
  static bool Exists(const std::string& path) {
    return std::filesystem::exists(options_testing::HostOf(path));
  }
  // Both paths are quoted because either may hold spaces; /s makes the registration program run
  // without showing messages.
  static std::string CommandLine(const std::string& program, const std::string& file) {
    return "\"" + program + "\" /s \"" + file + "\"";
  }
  static bool Register(const std::string& file) {
    return RegisterCommand(FilePath(file)).Execute();
  }

  std::string system_program_;
};

TEST_F(RegisterCommandTest, SchedulesEachFileOnceAndNamesCollisionsInOrder) {
  PutProgram(system_program_);
  ASSERT_TRUE(Register("C:\\Apps\\Tool.ocx"));
  // The value is named after the file alone, without its folder, which is why files of the same
  // name in other folders collide below.
  EXPECT_EQ(ReadString(kRunOnce, "Tool.ocx"), CommandLine(system_program_, "C:\\Apps\\Tool.ocx"));
  EXPECT_EQ(
      debug_.entries(),
      (std::vector<std::pair<std::string, int>>{{"Registered C:\\Apps\\Tool.ocx on reboot", 3}}));
  EXPECT_TRUE(events_.lines().empty());

  // The same file again, in another case: already scheduled.
  ASSERT_TRUE(Register("c:\\apps\\TOOL.OCX"));
  // Paths are compared without regard to case, so no second value appears and the first keeps its
  // spelling.
  EXPECT_EQ(ValueNames(kRunOnce), std::vector<std::string>{"Tool.ocx"});

  // Files of that name elsewhere take the spare names, upper-cased, skipping one in use.
  registry_testing::SetString(kRunOnce, "VarnellTan 1", "taken");
  ASSERT_TRUE(Register("C:\\Other\\Tool.ocx"));
  ASSERT_TRUE(Register("C:\\Third\\Tool.ocx"));
  // Tool.ocx is taken by another file, so the first spare name, number 0, is used. The next file
  // finds 0 and 1 in use and gets 2; the foreign value under 1 is left alone.
  EXPECT_EQ(ReadString(kRunOnce, "VarnellTan 0"),
            StringUtility::ToUpper(CommandLine(system_program_, "C:\\Other\\Tool.ocx")));
  EXPECT_EQ(ReadString(kRunOnce, "VarnellTan 1"), "taken");
  EXPECT_EQ(ReadString(kRunOnce, "VarnellTan 2"),
            StringUtility::ToUpper(CommandLine(system_program_, "C:\\Third\\Tool.ocx")));

  // A long file name is cut to 31 characters.
  const std::string long_name = std::string(36, 'n') + ".dll";
  // The name has 36 letters and a 4-character extension, 40 in all. Its value is named by the
  // first 31, all of them n, while the command line keeps the full path.
  ASSERT_TRUE(Register("C:\\Apps\\" + long_name));
  EXPECT_EQ(ReadString(kRunOnce, long_name.substr(0, 31)),
            CommandLine(system_program_, "C:\\Apps\\" + long_name));
}

TEST_F(RegisterCommandTest, FilesThatMayNotBeRegisteredAnswerFalseSilently) {
  PutProgram(system_program_);
  // The list ignores case: this one entry turns away both skip.dll and SKIP.dll below. The other
  // files fail by their extension, where only the last one counts, so Tool.ocx.bak is a .bak file.
  RegisterCommand::AddNonRegisterFile("Skip.DLL");
  for (const char* file : {"C:\\Apps\\setup.exe", "C:\\Apps\\README", "C:\\Apps\\skip.dll",
                           "C:\\Apps\\SKIP.dll", "", "C:\\Apps\\Tool.ocx.bak"}) {
    SCOPED_TRACE(file);
    EXPECT_FALSE(Register(file));
  }
  {
    // A counting pass counts the command and runs nothing.
    CommandCountingScope counting(StatusPtr(new Status(0, 100)), false, nullptr);
    // The same file is accepted in the first test, so the counting scope alone is what stops it
    // here.
    EXPECT_FALSE(Register("C:\\Apps\\Tool.ocx"));
  }
  EXPECT_TRUE(ValueNames(kRunOnce).empty());
  EXPECT_TRUE(debug_.lines().empty());
  EXPECT_TRUE(events_.lines().empty());
}

TEST_F(RegisterCommandTest, TheInstallFoldersProgramIsNamedWhereItIsNeverCopied) {
  // Neither folder holds the program: nothing is scheduled or logged.
  EXPECT_FALSE(Register("C:\\Apps\\Tool.ocx"));
  EXPECT_TRUE(ValueNames(kRunOnce).empty());
  EXPECT_TRUE(debug_.lines().empty());

  const std::string installed =
      FilePath(FilePath(InstallPath::GetInstance().GetPath()), "REGSVR32.EXE").GetString();
  // Now only the install folder holds the program, so the command names that copy. The last check
  // confirms that it was not put into the system folder along the way.
  PutProgram(installed);
  ASSERT_TRUE(Register("C:\\Apps\\Tool.ocx"));
  EXPECT_EQ(ReadString(kRunOnce, "Tool.ocx"), CommandLine(installed, "C:\\Apps\\Tool.ocx"));
  EXPECT_FALSE(Exists(system_program_));
}

}  // namespace
