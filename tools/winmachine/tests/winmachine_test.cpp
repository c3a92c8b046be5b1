// winmachine as the shell runs it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/machine/machine_root.h"

namespace {

struct Result {
  int status = -1;
  std::string output;  // stdout and stderr
};

class WinmachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("winmachine_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    machine_ = (dir_ / "m").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  Result Run(const std::string& arguments) {
    std::string command =
        "cd '" + dir_.string() + "' && " VRNL_BINARY_DIR "/bin/winmachine " + arguments + " 2>&1";
    Result result;
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
      result.output.append(buffer, got);
    int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path dir_;
  std::string machine_;
};

TEST_F(WinmachineTest, CreateAddQueryAsTheReadmeShows) {
  ASSERT_EQ(
      Run("create m --os xp --computer SOURCE-PC --user Ann --organization 'Acme Caf\xC3\xA9'")
          .status,
      0);
  struct Add {
    const char* arguments;
    const char* shown;
  } adds[] = {
      {"/v Count /t REG_DWORD /d 42", "    Count    REG_DWORD    0x2a"},
      {"/v Name /d 'Caf\xC3\xA9 \"quoted\"'", "    Name    REG_SZ    Caf\xC3\xA9 \"quoted\""},
      {"/v Path /t REG_EXPAND_SZ /d '%USERPROFILE%\\x'",
       "    Path    REG_EXPAND_SZ    %USERPROFILE%\\x"},
      {"/v List /t REG_MULTI_SZ /d 'one\\0two'", "    List    REG_MULTI_SZ    one\\0two"},
      {"/v List2 /t REG_MULTI_SZ /s , /d 'a,b'", "    List2    REG_MULTI_SZ    a\\0b"},
      {"/v Blob /t REG_BINARY /d 00ff10", "    Blob    REG_BINARY    00FF10"},
      {"/v Big /t REG_QWORD /d 0x100000000", "    Big    REG_QWORD    0x100000000"},
      {"/ve /d default", "    (Default)    REG_SZ    default"},
  };
  for (const auto& add : adds) {
    auto result = Run("reg m add 'HKCU\\Software\\Vendor\\App' " + std::string(add.arguments));
    EXPECT_EQ(result.status, 0) << add.arguments << result.output;
  }
  auto query = Run("reg m query 'hkcu\\software\\vendor\\app'");
  ASSERT_EQ(query.status, 0) << query.output;
  for (const auto& add : adds)
    EXPECT_THAT(query.output, ::testing::HasSubstr(add.shown));
  auto one =
      Run("reg m query 'HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion' /v "
          "RegisteredOrganization");
  EXPECT_THAT(one.output, ::testing::HasSubstr("REG_SZ    Acme Caf\xC3\xA9"));

  // Export, delete, import: everything comes back.
  ASSERT_EQ(Run("reg m export 'HKCU\\Software\\Vendor' vendor.reg").status, 0);
  EXPECT_EQ(Read("vendor.reg").substr(0, 4), std::string("\xFF\xFEW\0", 4));
  ASSERT_EQ(Run("reg m delete 'HKCU\\Software\\Vendor' /f").status, 0);
  EXPECT_EQ(Run("reg m query 'HKCU\\Software\\Vendor'").status, 1);
  ASSERT_EQ(Run("reg m import vendor.reg").status, 0);
  EXPECT_EQ(Run("reg m query 'hkcu\\software\\vendor\\app'").output, query.output);

  ASSERT_EQ(Run("reg m delete 'HKCU\\Software\\Vendor\\App' /v Count").status, 0);
  EXPECT_EQ(Run("reg m query 'HKCU\\Software\\Vendor\\App' /v Count").status, 1);
  auto listing = Run("ls m 'c:\\documents and settings\\ann'");
  EXPECT_EQ(listing.status, 0);
  EXPECT_THAT(listing.output, ::testing::HasSubstr("My Documents"));
  // Attributes and short names show beside each entry.
  EXPECT_THAT(Run("ls m 'C:\\'").output,
              ::testing::ContainsRegex("<DIR> +---- PROGRA~1 +Program Files"));
}

TEST_F(WinmachineTest, NamesImportsAndAddsFollowWindowsTools) {
  ASSERT_EQ(Run("create m --os xp --computer ann-pc --time-zone 'Tokyo Standard Time'").status, 0);
  EXPECT_THAT(
      Run("reg m query 'HKLM\\System\\CurrentControlSet\\Control\\TimeZoneInformation'").output,
      ::testing::HasSubstr("StandardName    REG_SZ    Tokyo Standard Time"));
  EXPECT_EQ(Run("create other --os xp --time-zone Nowhere").status, 2);
  // Windows keeps the computer name in upper case.
  EXPECT_THAT(Run("reg m query 'HKLM\\System\\CurrentControlSet\\Control\\ComputerName\\"
                  "ComputerName' /v ComputerName")
                  .output,
              ::testing::HasSubstr("REG_SZ    ANN-PC"));

  // A line deleting a key that is not there is ignored; the rest of the file applies.
  std::ofstream(dir_ / "tidy.reg") << "REGEDIT4\n\n[-HKEY_CURRENT_USER\\Software\\Gone]\n\n"
                                      "[HKEY_CURRENT_USER\\Software\\Kept]\n\"v\"=\"1\"\n";
  auto imported = Run("reg m import tidy.reg");
  EXPECT_EQ(imported.status, 0) << imported.output;
  const std::string query = "reg m query 'HKCU\\Software\\Kept' /v v";
  EXPECT_THAT(Run(query).output, ::testing::HasSubstr("REG_SZ    1"));

  // add overwrites an existing value only with /f.
  auto refused = Run("reg m add 'HKCU\\Software\\Kept' /v v /d 2");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(std::count(refused.output.begin(), refused.output.end(), '\n'), 1) << refused.output;
  EXPECT_THAT(Run(query).output, ::testing::HasSubstr("REG_SZ    1"));
  EXPECT_EQ(Run("reg m add 'HKCU\\Software\\Kept' /v v /d 2 /f").status, 0);
  EXPECT_THAT(Run(query).output, ::testing::HasSubstr("REG_SZ    2"));
}

TEST_F(WinmachineTest, BadInputGivesOneLineAndStatusTwoAndChangesNothing) {
  ASSERT_EQ(Run("create m --os 98 --computer OLD-PC --user Bob").status, 0);
  const std::string before = Read("m/system.reg") + Read("m/user.reg") + Read("m/userdef.reg");
  std::ofstream(dir_ / "bad.reg")
      << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n"
         "\"ok\"=\"fine\"\n\"bad\"=dword:xyz\n";
  std::ofstream(dir_ / "wipe.reg") << "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"ok\"=\"fine\"\n"
                                      "[-HKEY_LOCAL_MACHINE]\n";
  const char* bad[] = {
      "create other --os vista",
      "create m --os xp",
      "create other --os xp --computer 'TWO WORDS'",
      "reg nowhere query HKCU",
      "reg m add 'HKCU\\Software\\X' /v N /t REG_DWORD /d 12abc",
      "reg m add 'HKCU\\Software\\X' /v N /t REG_BINARY /d 0g",
      "reg m add 'HKCU\\Software\\X' /v N /t REG_WHATEVER /d 1",
      "reg m add 'HKXX\\Software\\X'",
      "reg m import bad.reg",
      "reg m import wipe.reg",
      "reg m delete 'HKU\\.DEFAULT' /f",
      "reg m delete HKLM /f",
      "reg m frobnicate HKCU",
      "drive m Q:",
      "program m 'C:\\Tools\\Notes.exe' bad.reg",
  };
  for (const char* arguments : bad) {
    auto result = Run(arguments);
    EXPECT_EQ(result.status, 2) << arguments << ": " << result.output;
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1)
        << arguments << ": " << result.output;
  }
  EXPECT_THAT(Run("reg m import bad.reg").output, ::testing::HasSubstr("bad.reg:5: "));
  EXPECT_THAT(Run("reg m import wipe.reg").output, ::testing::HasSubstr("wipe.reg:5: "));
  EXPECT_EQ(Read("m/system.reg") + Read("m/user.reg") + Read("m/userdef.reg"), before);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "other"));
  EXPECT_FALSE(
      std::filesystem::exists(machine::StateFolder(dir_ / "m") / "journals" / "user.reg.journal"));
}

TEST_F(WinmachineTest, SampleMachinesAreBuiltByTheFixtureScript) {
  std::string command = VRNL_SOURCE_DIR "/fixtures/make-sample-machines '" + dir_.string() +
                        "' " VRNL_BINARY_DIR "/bin/winmachine";
  ASSERT_EQ(std::system(command.c_str()), 0);
  auto source =
      Run("reg source-xp query 'HKCU\\Software\\Sample Vendor\\Editor\\Settings' /v Font");
  EXPECT_THAT(source.output, ::testing::HasSubstr("Courier New"));
  EXPECT_THAT(Run("reg dest-xp query "
                  "'HKLM\\System\\CurrentControlSet\\Control\\ComputerName\\ComputerName'")
                  .output,
              ::testing::HasSubstr("DEST-PC"));
  EXPECT_THAT(Run("ls source-xp 'D:\\Projects'").output, ::testing::HasSubstr("plan.txt"));
  EXPECT_THAT(Run("drive dest-xp D:").output, ::testing::HasSubstr("cdrom"));
  EXPECT_THAT(Run("drive dest-xp E:").output, ::testing::HasSubstr("STORAGE"));
  EXPECT_EQ(Run("drive source-xp E:").status, 2);
  // The wizard's progress page plays its animations from the system's Graphics folder.
  for (const char* machine : {"source-xp", "dest-xp"})
    EXPECT_TRUE(std::filesystem::is_regular_file(
        dir_ / machine / "drive_c/Program Files/VarnellTan Pro/Graphics/KYV Create.avi"))
        << machine;
}

}  // namespace

namespace {

std::string Line(const std::string& output) {
  return output.substr(0, output.find('\n'));
}

// Only 9x has the IP configuration program; its stand-in comes beside winmachine.
TEST_F(WinmachineTest, NineXMachinesRunTheirIpConfigurationProgram) {
  ASSERT_EQ(Run("create m --os xp").status, 0);
  ASSERT_EQ(Run("create n --os 98").status, 0);
  EXPECT_THAT(Run("program m").output, ::testing::Not(::testing::HasSubstr("WinIpCfg")));
  EXPECT_THAT(Run("program n").output,
              ::testing::HasSubstr("C:\\WINDOWS\\WinIpCfg.exe -> " VRNL_BINARY_DIR
                                   "/bin/standin_winipcfg"));
}

TEST_F(WinmachineTest, EachMachineGetsItsOwnLoopbackAddress) {
  ASSERT_EQ(Run("create m --os xp --computer ONE").status, 0);
  ASSERT_EQ(Run("create n --os 98 --computer TWO").status, 0);
  std::string first = Line(Run("address m").output);
  std::string second = Line(Run("address n").output);
  EXPECT_THAT(first, ::testing::StartsWith("127.0."));
  EXPECT_THAT(second, ::testing::StartsWith("127.0."));
  EXPECT_NE(first, second);
  // Kept where each Windows version keeps a static address.
  EXPECT_THAT(Run("reg m query 'HKLM\\System\\CurrentControlSet\\Services\\Tcpip\\Parameters\\"
                  "Interfaces\\{5C1A7E20-3B8D-4F06-9E2A-61D4B0C7A001}' /v IPAddress")
                  .output,
              ::testing::HasSubstr(first));
  EXPECT_THAT(Run("reg n query 'HKLM\\System\\CurrentControlSet\\Services\\Class\\NetTrans\\0000'"
                  " /v IPAddress")
                  .output,
              ::testing::HasSubstr(second));

  struct Refused {
    std::string address;
    const char* why;
  } refused[] = {
      {second, "another machine"},
      {"10.0.0.1", "not a loopback"},
      {"127.0.0.0", "not a loopback"},
      {"127.0.0", "not a loopback"},
  };
  for (const auto& c : refused) {
    auto result = Run("address m " + c.address);
    EXPECT_EQ(result.status, 2) << c.address;
    EXPECT_THAT(result.output, ::testing::HasSubstr(c.why)) << c.address;
  }
  EXPECT_EQ(Line(Run("address m").output), first);

  // An address given up by a machine that is gone can be taken. It is one far from those new
  // machines are given, so that machines of tests running beside this one do not take it first.
  const std::string spare = "127.0.200.17";
  ASSERT_EQ(Run("address n " + spare).status, 0);
  std::filesystem::remove_all(dir_ / "n");
  auto moved = Run("address m " + spare);
  EXPECT_EQ(moved.status, 0) << moved.output;
  EXPECT_EQ(Line(moved.output), spare);
}

}  // namespace
