/*
 * Checks printer driver collection and the closing and killing of programs on a Windows XP
 * machine. The printer test writes driver keys to the registry and reads the numbered file list
 * back from an ini file, while the process test starts a helper program and follows it through a
 * process object.
 */
#include <string>
#include <vector>

#include "extensions/scriptext/tests/script_extension_test.h"
#include "platform/machine/machine_setup.h"
#include "platform/win/profile.h"
#include "platform/win/thread.h"
#include "shared/files/running_process.h"

namespace scriptext_testing {
namespace {

using SystemFunctionsTest = ScriptExtensionTestOn<MachineOf<machine::OsVersion::kWinXp>>;

constexpr char kDrivers[] =
    "HKLM\\System\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\"
    "Version-3\\";
constexpr char kDriverFolder[] = "C:\\WINDOWS\\system32\\spool\\drivers\\W32X86\\3\\";

// The names in dependent_files are separated by zeros, so the size comes from the string object
// and not from a search for a terminator.
void AddDriver(const std::string& name, const std::string& dependent_files) {
  RegistryKey key(kDrivers + name);
  ASSERT_TRUE(key.Create());
  ASSERT_TRUE(key.SetValue(RegistryValue("driver.dll", "Driver", win::REG_SZ)));
  ASSERT_TRUE(key.SetValue(
      RegistryValue(win::REG_MULTI_SZ, reinterpret_cast<const win::BYTE*>(dependent_files.data()),
                    static_cast<win::DWORD>(dependent_files.size()), "Dependent Files")));
}

// The default text tells an absent key from one with empty text.
std::string PrintersIni(const char* key) {
  char value[win::MAX_PATH] = {};
  win::GetPrivateProfileString("Dependant Files", key, "<none>", value, sizeof value,
                               "KYVPrinters.ini");
  return value;
}

TEST_F(SystemFunctionsTest, PrinterFilesAreNumberedOnAcrossTheDrivers) {
  // A leftover entry that must be gone afterwards: the old list is dropped, not merged.
  ASSERT_TRUE(win::WritePrivateProfileString("Dependant Files", "99", "stale", "KYVPrinters.ini"));
  // The length is given because the constructor would otherwise stop at the first zero: 3 * 7 = 21
  // bytes.
  AddDriver("Beta Jet", std::string("b1.dll\0b2.dll\0b3.ini\0\0", 21));
  AddDriver("Alpha Laser", std::string("a1.dll\0a2.hlp\0\0", 15));
  Call("GetPrinters", "");
  const std::string folder = kDriverFolder;
  // Alpha Laser comes first although it was added second, and Beta Jet goes on at 13, not at 03.
  EXPECT_EQ(PrintersIni("01"), folder + "a1.dll");
  EXPECT_EQ(PrintersIni("02"), folder + "a2.hlp");
  EXPECT_EQ(PrintersIni("13"), folder + "b1.dll");
  EXPECT_EQ(PrintersIni("14"), folder + "b2.dll");
  EXPECT_EQ(PrintersIni("15"), folder + "b3.ini");
  EXPECT_EQ(PrintersIni("16"), "<none>");
  EXPECT_EQ(PrintersIni("99"), "<none>");
}

// A program whose window refuses to end the session: asking leaves it running, ending it does
// not wait for its consent.
TEST_F(SystemFunctionsTest, KillEndsAProgramThatCloseOnlyAsks) {
  auto program = extension_testing::StartHelper("Lingers.exe", "window Lingers", "0");
  ASSERT_TRUE(program);

  Call("CloseProcess", "LINGERS.exe");
  // Found before the kill, because the exit code is read from this object after the program has
  // ended.
  RunningProcess asked("Lingers.exe");
  ASSERT_TRUE(asked.IsFound());
  EXPECT_TRUE(asked.IsRunning());

  Call("KillProcess", "lingers.EXE");
  // The end may show a little after the call returns, so this waits up to 200 * 20 ms, four
  // seconds.
  for (int i = 0; i < 200 && asked.IsRunning(); ++i)
    win::Sleep(20);
  EXPECT_FALSE(asked.IsRunning());
  EXPECT_EQ(asked.GetExitCode(), 1u);
}

}  // namespace
}  // namespace scriptext_testing
