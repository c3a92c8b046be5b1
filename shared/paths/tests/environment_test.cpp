#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine/machine_setup.h"
#include "platform/win/environment.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/registry.h"
#include "platform/win/tests/test_machine.h"
#include "shared/paths/environment_file.h"
#include "shared/paths/environment_path.h"
#include "shared/paths/environment_value.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"

namespace {

machine::MachineTraits TraitsOf(machine::OsVersion os) {
  machine::MachineTraits traits;
  traits.os = os;
  traits.computer = "ENVPC";
  traits.user = "Ann";
  traits.organization = "Varnell";
  return traits;
}

std::string ReadHostFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Lets the process use at most `bytes` more address space than it has now.
void LimitAddressSpace(std::size_t bytes) {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + bytes;
  setrlimit(RLIMIT_AS, &limit);
}

// A machine of one family whose start-up batch file the process finds afresh.
class EnvironmentMachine {
 public:
  explicit EnvironmentMachine(machine::OsVersion os) : machine_(TraitsOf(os)) {
    EnvironmentFile::ForgetAutoexec();
  }
  ~EnvironmentMachine() { EnvironmentFile::ForgetAutoexec(); }
  const win::testing::TestMachine& machine() const { return machine_; }

 private:
  win::testing::TestMachine machine_;
};

TEST(EnvironmentPathTest, RootsNamesAndComparison) {
  EXPECT_EQ(EnvironmentPath(-5, "TEMP").GetString(), "HKEY_ENVIRONMENT_PROCESS\\TEMP");
  EXPECT_EQ(EnvironmentPath(-7, "TEMP").GetString(), "");
  EXPECT_EQ(EnvironmentPath(-2, "").GetString(), "HKEY_ENVIRONMENT_AUTOEXEC");

  struct Case {
    const char* text;
    bool valid;
    int kind;
  } cases[] = {
      {"HKEU\\X", true, -4},
      {"hkeu\\X", true, -4},
      {"HKEU\\A=B", false, -4},
      {"HKEU\\%X%", false, -4},
      {"HKLM\\X", false, -1},
      {"HKEY_ENVIRONMENT_KYV\\KYV_DATE", true, -6},
      {"HKEY_ENVIRONMENT_KY\\X", false, -1},
      {"HKEK_LONG\\X", false, -1},
      {"", false, -1},
      {"HKEA", true, -2},
  };
  for (const auto& c : cases) {
    EnvironmentPath path(c.text);
    EXPECT_EQ(path.IsValid(), c.valid) << c.text;
    EXPECT_EQ(path.GetRootKind(), c.kind) << c.text;
  }

  EXPECT_TRUE(EnvironmentPath("HKEA\\PATH") == EnvironmentPath("HKEY_ENVIRONMENT_AUTOEXEC\\path"));
  EXPECT_TRUE(EnvironmentPath("HKEY_ENVIRONMENT_AUTOEXEC\\path") == EnvironmentPath("HKEA\\PATH"));
  EXPECT_TRUE(EnvironmentPath("HKEP\\A") < EnvironmentPath("HKEP\\B"));
  EnvironmentPath path("HKEP\\TEMP");
  path.SetRootForm(true);
  EXPECT_EQ(path.GetString(), "HKEY_ENVIRONMENT_PROCESS\\TEMP");
  path.SetRootForm(false);
  EXPECT_EQ(path.GetString(), "HKEP\\TEMP");
  EXPECT_TRUE(path.SetName("TMP"));
  EXPECT_EQ(path.GetName(), "TMP");
  EnvironmentPath empty;
  EXPECT_FALSE(empty.SetName("X"));
}

TEST(EnvironmentFileTest, PathChainAppendRevertRewrite) {
  EnvironmentMachine machine(machine::OsVersion::kWin98);
  EnvironmentFile file(FilePath("C:\\chain.bat"));
  file.AddLine("@ECHO OFF");
  file.AddLine("SET PATH=C:\\DOS");
  file.AddLine("  SET PATH=%PATH%;C:\\UTIL");
  file.AddLine("\tset A=%NOPE%x");
  file.AddLine("PATH C:\\WINDOWS");
  file.AddLine("SET B=%%literal");
  file.AddLine("SETX C=1");
  file.AddLine("SET D");
  EXPECT_EQ(file.GetValue("A"), "x");
  EXPECT_EQ(file.GetValue("b"), "%%literal");
  EXPECT_FALSE(file.IsOutOfSpace());
  EXPECT_EQ(file.FindEntry("C"), nullptr);
  EXPECT_EQ(file.FindEntry("D"), nullptr);
  // The PATH command form starts a chain of its own.
  EXPECT_EQ(file.GetValue("PATH"), "C:\\WINDOWS");
  file.EraseLine(4);
  ASSERT_NE(file.FindEntry("PATH"), nullptr);
  EXPECT_EQ(file.GetValue("PATH"), "C:\\DOS;C:\\UTIL");
  EXPECT_EQ(file.FindEntry("PATH")->count, 2);

  file.SetValue("PATH", "C:\\DOS;C:\\UTIL;C:\\NEW");
  EXPECT_EQ(file.GetLines().back(), "SET PATH=%PATH%;C:\\NEW");
  EXPECT_EQ(file.GetValue("PATH"), "C:\\DOS;C:\\UTIL;C:\\NEW");
  file.SetValue("PATH", "C:\\DOS;C:\\UTIL");
  EXPECT_EQ(file.GetLines().back(), "SET D");
  EXPECT_EQ(file.GetValue("PATH"), "C:\\DOS;C:\\UTIL");
  file.SetValue("PATH", "C:\\FIRST;C:\\DOS;C:\\UTIL");
  EXPECT_EQ(file.GetLines().back(), "SET PATH=C:\\FIRST;%PATH%");
  EXPECT_EQ(file.GetValue("PATH"), "C:\\FIRST;C:\\DOS;C:\\UTIL");
  file.SetValue("PATH", "C:\\DOS;C:\\UTIL");
  EXPECT_EQ(file.GetValue("PATH"), "C:\\DOS;C:\\UTIL");
  file.SetValue("PATH", "D:\\X");
  EXPECT_EQ(file.GetValue("PATH"), "D:\\X");
  EXPECT_EQ(file.GetLines()[1], "SET PATH=D:\\X");
  EXPECT_EQ(file.FindEntry("PATH")->count, 1);
  file.SetValue("A", "y");
  EXPECT_EQ(file.GetLines()[2], "\tSET A=y");
  file.SetValue("NEW", "1");
  EXPECT_EQ(file.GetLines().back(), "SET NEW=1");
  file.DeleteValue("path");
  EXPECT_EQ(file.FindEntry("PATH"), nullptr);

  ASSERT_TRUE(file.Save());
  EnvironmentFile again(FilePath("C:\\chain.bat"));
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.GetLines(), file.GetLines());
  EXPECT_EQ(ReadHostFile(machine.machine().c() / "chain.bat").substr(0, 11), "@ECHO OFF\r\n");
}

TEST(EnvironmentFileTest, LoadSplitsEveryLineEnd) {
  EnvironmentMachine machine(machine::OsVersion::kWin98);
  machine.machine().WriteFile(machine.machine().c() / "mixed.bat",
                              "SET A=1\r\n\r\nSET B=2\nSET C=3\rSET D=4");
  EnvironmentFile file(FilePath("C:\\mixed.bat"));
  ASSERT_TRUE(file.Load());
  EXPECT_EQ(file.GetLines(),
            (std::vector<std::string>{"SET A=1", "", "SET B=2", "SET C=3", "SET D=4"}));
  EnvironmentFile missing(FilePath("C:\\missing.bat"));
  EXPECT_FALSE(missing.Load());
  EXPECT_FALSE(missing.IsLoaded());
}

// A 485-byte AUTOEXEC.BAT that doubles a value 34 times would need 16 GB: on 9x any read of a
// machine or user variable builds its index. The doubling stops where DOS's environment ends.
TEST(EnvironmentFileTest, SelfDoublingValueStopsAtTheEnvironmentLimit) {
  EnvironmentMachine machine(machine::OsVersion::kWin98);
  std::string text = "SET P=x\r\n";
  for (int i = 0; i < 34; ++i)
    text += "SET P=%P%%P%\r\n";
  ASSERT_EQ(text.size(), 485u);
  machine.machine().WriteFile(machine.machine().c() / "AUTOEXEC.BAT", text);
  EXPECT_EXIT(
      {
        LimitAddressSpace(64u << 20);
        win::SetLastError(0);
        std::string value = EnvironmentValue("HKEC\\P").GetString();
        bool refused = win::GetLastError() == win::ERROR_NOT_ENOUGH_MEMORY;
        std::_Exit(value == std::string(16384, 'x') && refused ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");

  // "P=", the value and its terminator fit in 32 KB; the next doubling is refused, and so is a
  // second copy of it, while a small variable still fits beside it.
  EnvironmentFile file(FilePath("C:\\AUTOEXEC.BAT"));
  ASSERT_TRUE(file.Load());
  file.AddLine("SET Q=%P%");
  file.AddLine("SET R=small");
  EXPECT_EQ(file.GetValue("P").size(), 16384u);
  EXPECT_EQ(file.FindEntry("P")->count, 15);
  EXPECT_EQ(file.FindEntry("Q"), nullptr);
  EXPECT_EQ(file.GetValue("R"), "small");
  EXPECT_TRUE(file.IsOutOfSpace());
}

// On 9x the machine's and the user's environment are AUTOEXEC.BAT.
TEST(EnvironmentValueTest, NineXValuesLiveInAutoexec) {
  EnvironmentMachine machine(machine::OsVersion::kWin98);
  const auto autoexec = machine.machine().c() / "AUTOEXEC.BAT";
  EnvironmentValue path("HKEC\\Path");
  EXPECT_EQ(path.GetString(), "C:\\WINDOWS;C:\\WINDOWS\\COMMAND");
  EXPECT_EQ(EnvironmentValue("HKEU\\TEMP").GetString(), "C:\\WINDOWS\\TEMP");
  EXPECT_TRUE(EnvironmentValue("HKEU\\EDITOR").SetString("EDIT"));
  EXPECT_NE(ReadHostFile(autoexec).find("SET EDITOR=EDIT\r\n"), std::string::npos);
  EXPECT_TRUE(EnvironmentValue("HKEA\\EDITOR").Exists());

  std::vector<std::string> names;
  for (EnvironmentValue::Iterator it("HKEA"); it.IsValid(); ++it)
    names.push_back(it->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"EDITOR", "PATH", "TEMP"}));

  EXPECT_TRUE(EnvironmentValue("HKEC\\EDITOR").Delete());
  EXPECT_EQ(ReadHostFile(autoexec).find("EDITOR"), std::string::npos);
  EXPECT_FALSE(EnvironmentValue("HKEA\\EDITOR").Exists());
}

// A start-up batch file that is there but cannot be read is left as it is.
TEST(EnvironmentValueTest, UnreadableAutoexecIsNeverTruncated) {
  EnvironmentMachine machine(machine::OsVersion::kWin98);
  const auto autoexec = machine.machine().c() / "AUTOEXEC.BAT";
  const std::string before = ReadHostFile(autoexec);
  // A reader that lets others write but not read: the file could be truncated, not read.
  win::HANDLE holder = win::CreateFile("C:\\AUTOEXEC.BAT", win::GENERIC_READ,
                                       win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE, nullptr,
                                       win::OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, win::INVALID_HANDLE_VALUE);
  EXPECT_FALSE(EnvironmentValue("HKEA\\EDITOR").SetString("EDIT"));
  EXPECT_EQ(EnvironmentValue("HKEA\\PATH").GetString(), "");
  EXPECT_TRUE(EnvironmentValue("HKEA\\PATH").Delete());
  win::CloseHandle(holder);
  EXPECT_EQ(ReadHostFile(autoexec), before);

  // A file that is not there starts empty.
  std::filesystem::remove(autoexec);
  EnvironmentFile::ForgetAutoexec();
  EXPECT_TRUE(EnvironmentValue("HKEA\\EDITOR").SetString("EDIT"));
  EXPECT_EQ(ReadHostFile(autoexec), "SET EDITOR=EDIT\r\n");
}

TEST(EnvironmentValueTest, NTValuesLiveInTheRegistry) {
  EnvironmentMachine machine(machine::OsVersion::kWinXp);
  EXPECT_EQ(EnvironmentValue("HKEC\\Path").GetString(), "%SystemRoot%\\system32;%SystemRoot%");
  EnvironmentValue user("HKEY_ENVIRONMENT_USER\\X");
  ASSERT_TRUE(user.SetString("%USERPROFILE%\\x"));
  RegistryKey environment("HKCU\\Environment");
  ASSERT_TRUE(environment.Open(win::KEY_READ));
  EXPECT_EQ(environment.FindValue("X")->GetType(), win::REG_EXPAND_SZ);
  ASSERT_TRUE(user.SetString("plain"));
  EXPECT_EQ(environment.FindValue("X")->GetType(), win::REG_SZ);
  EXPECT_TRUE(user.Exists());
  EXPECT_TRUE(user.Delete());
  EXPECT_FALSE(user.Exists());
  EXPECT_FALSE(user.Delete());

  // Values of other types are not variables.
  ASSERT_TRUE(RegistryKey("HKCU\\Environment").Open(win::KEY_ALL_ACCESS));
  RegistryKey writable("HKCU\\Environment");
  ASSERT_TRUE(writable.Open(win::KEY_ALL_ACCESS));
  ASSERT_TRUE(writable.SetValue(RegistryValue(win::DWORD{5}, "Number")));
  EXPECT_EQ(EnvironmentValue("HKEU\\Number").GetString(), "");
  EXPECT_FALSE(EnvironmentValue("HKEU\\Number").Exists());

  // Another user's environment key, made on first write.
  EnvironmentValue other("HKEU\\Y");
  other.SetUserEnvironmentKey(RegistryPath("HKCU\\Software\\Other\\Environment"));
  ASSERT_TRUE(other.SetString("1"));
  EXPECT_TRUE(other.GetBool());
  EXPECT_TRUE(other.Exists());
  EXPECT_FALSE(EnvironmentValue("HKEU\\Y").Exists());
}

TEST(EnvironmentValueTest, ProcessAndEngineValues) {
  EnvironmentMachine machine(machine::OsVersion::kWinXp);
  EnvironmentValue process("HKEP\\VrnlProbe");
  ASSERT_TRUE(process.SetInt(12));
  EXPECT_EQ(process.GetInt(), 12);
  EXPECT_EQ(EnvironmentValue("HKEP\\vrnlprobe").GetString(), "12");
  std::string long_value(1000, 'L');
  ASSERT_TRUE(process.SetString(long_value));
  EXPECT_EQ(EnvironmentValue("HKEP\\VrnlProbe").GetString(), long_value);

  std::vector<std::string> names;
  for (EnvironmentValue::Iterator it("HKEP"); it.IsValid(); ++it)
    names.push_back(it->GetName());
  EXPECT_NE(std::find(names.begin(), names.end(), "VrnlProbe"), names.end());
  for (const auto& name : names)
    EXPECT_FALSE(name.empty() || name.front() == '=') << name;
  EXPECT_TRUE(process.Delete());
  EXPECT_FALSE(process.Exists());

  EXPECT_FALSE(EnvironmentValue("HKEK\\KYV_DATE").SetString("x"));
  EXPECT_FALSE(EnvironmentValue("HKEK\\KYV_DATE").Delete());
  std::string time = EnvironmentValue("HKEK\\KYV_TIME").GetString();
  ASSERT_EQ(time.size(), 4u);
  for (char c : time)
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c))) << time;
  EXPECT_EQ(EnvironmentValue("HKEK\\kyv_machine_name").GetString(), "ENVPC");
  EXPECT_EQ(EnvironmentValue("HKEK\\KYV_USER_NAME").GetString(), "Ann");
  EXPECT_EQ(EnvironmentValue("HKEK\\KYV_COMPANY_NAME").GetString(), "Varnell");
  EXPECT_EQ(EnvironmentValue("HKEK\\KYV_PLATFORM_NAME").GetString(), "Windows XP");
  EXPECT_EQ(EnvironmentValue("HKEK\\OTHER").GetString(), "");
  std::string date = EnvironmentValue("HKEK\\KYV_DATE").GetString();
  EXPECT_GT(date.size(), 8u);
  EXPECT_EQ(date[date.size() - 5], '_');

  names.clear();
  for (EnvironmentValue::Iterator it("HKEY_ENVIRONMENT_KYV"); it.IsValid(); ++it)
    names.push_back(it->GetName());
  EXPECT_EQ(names,
            (std::vector<std::string>{"KYV_MACHINE_NAME", "KYV_PLATFORM_NAME", "KYV_USER_NAME",
                                      "KYV_COMPANY_NAME", "KYV_DATE", "KYV_TIME"}));

  EnvironmentValue held;
  EXPECT_TRUE(held.IsValid());
  EXPECT_TRUE(held.SetString("T"));
  EXPECT_TRUE(held.GetBool());
  EXPECT_FALSE(EnvironmentValue("HKEP").IsValid());
  EXPECT_FALSE(EnvironmentValue("HKLM\\X").IsValid());
  EXPECT_TRUE(EnvironmentValue("HKLM\\X").SetString("unknown roots change nothing"));
  EXPECT_FALSE(EnvironmentValue("HKLM\\X").Delete());
}

}  // namespace
