/*
 * Runs "WinIpConfig" against a replaced report program and reads back the INI file it writes. On
 * Windows 98 one test builds adapters in the registry and expects a section for each one bound to
 * TCP/IP; the other feeds a fixed report to pin down how single lines are cut. The Windows XP test
 * has no such program and expects failure without traces. The helpers at the top set up the
 * registry and read the INI file.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "extensions/scriptext/tests/script_extension_test.h"
#include "platform/machine/machine_setup.h"
#include "platform/win/files.h"
#include "platform/win/find_file.h"
#include "platform/win/process.h"
#include "platform/win/profile.h"
#include "platform/win/registry_values.h"

namespace scriptext_testing {
namespace {

constexpr char kNet[] = "HKLM\\System\\CurrentControlSet\\Services\\Class\\Net\\";
constexpr char kNetTrans[] = "HKLM\\System\\CurrentControlSet\\Services\\Class\\NetTrans\\";

// A failed ASSERT leaves just this helper, not the test that called it; the failure is recorded
// and the test goes on.
void SetText(const std::string& key_path, const std::string& name, const std::string& text) {
  RegistryKey key(key_path);
  ASSERT_TRUE(key.Create());
  ASSERT_TRUE(key.SetValue(RegistryValue(text, name, win::REG_SZ)));
}

// A network adapter bound to `binding` ("MSTCP\0000" for TCP/IP instance 0000).
void AddAdapter(const std::string& instance,
                const std::string& description,
                const std::string& binding) {
  SetText(kNet + instance, "DriverDesc", description);
  SetText(kNet + instance + "\\Bindings", binding, "");
}

// With a null key name the call returns all key names of the section, and with a null section all
// section names, each ended by a null and the list by one more. The loop steps over a name and its
// null until it meets the empty one.
std::vector<std::string> IniList(const char* section) {
  char buffer[4096] = {};
  win::DWORD length =
      win::GetPrivateProfileString(section, nullptr, "", buffer, sizeof buffer, "KYVIP.ini");
  std::vector<std::string> names;
  for (const char* at = buffer; at < buffer + length && *at; at += names.back().size() + 1)
    names.emplace_back(at);
  return names;
}

// The default tells a missing key from one that is there with an empty value.
std::string IniValue(const char* section, const char* key) {
  char value[256] = {};
  win::GetPrivateProfileString(section, key, "<none>", value, sizeof value, "KYVIP.ini");
  return value;
}

// Looks for anything in the Windows folder whose name starts with "ipi", where a report that was
// not deleted would remain.
bool ReportsLeftBehind() {
  win::WIN32_FIND_DATA found{};
  win::HANDLE search = win::FindFirstFile("C:\\WINDOWS\\ipi*", &found);
  if (search == win::INVALID_HANDLE_VALUE)
    return false;
  win::FindClose(search);
  return true;
}

using IpConfig98Test = ScriptExtensionTestOn<MachineOf<machine::OsVersion::kWin98>>;

TEST_F(IpConfig98Test, EachTcpAdapterOfTheReportGetsItsSection) {
  ASSERT_TRUE(
      win::SetProgramMapping("C:\\WINDOWS\\WinIpCfg.exe", VRNL_BINARY_DIR "/bin/standin_winipcfg"));
  // A section from an earlier run. It must be gone afterwards, which the list of exactly two
  // sections shows.
  ASSERT_TRUE(win::WritePrivateProfileString("Old", "IP Address", "1.2.3.4", "KYVIP.ini"));
  // The machine brings its own address for instance 0000, so the expected value is read from there
  // instead of being fixed in the test.
  const auto address = win::ReadRegistryString(
      win::HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\Class\\NetTrans\\0000",
      "IPAddress");
  ASSERT_TRUE(address);
  AddAdapter("0000", "NE2000 Compatible", "MSTCP\\0000");
  SetText(kNet + std::string("0000"), "NetworkAddress", "0040051A2B3C");
  SetText(kNetTrans + std::string("0000"), "IPMask", "255.0.0.0");
  // Two gateways are set, and the section is expected to hold the first alone.
  SetText(kNetTrans + std::string("0000"), "DefaultGateway", "127.0.0.1,127.0.0.9");
  // Bound to another protocol, so it gets no section. The dial-up adapter after it, instance 0002,
  // therefore becomes "Adapter 1": sections are numbered by their place in the report, not by
  // registry instance.
  AddAdapter("0001", "IPX only", "NWLINK\\0000");
  AddAdapter("0002", "Dial-Up Adapter", "MSTCP\\0001");
  // An adapter without a fixed address is the one reported with DHCP enabled.
  SetText(kNetTrans + std::string("0001"), "IPAddress", "0.0.0.0");
  SetText("HKLM\\System\\CurrentControlSet\\Services\\VxD\\MSTCP", "HostName", "annspc");

  EXPECT_EQ(Call("WinIpConfig", ""), 1);
  EXPECT_EQ(IniList(nullptr), (std::vector<std::string>{"Adapter 0", "Adapter 1"}));
  // The comparison covers the order as well as the names, and the host name set above must not
  // appear among them.
  const std::vector<std::string> keys = {
      "Description", "Physical Address",    "DHCP Enabled",
      "IP Address",  "Subnet Mask",         "Default Gateway",
      "DHCP Server", "Primary WINS Server", "Secondary WINS Server"};
  EXPECT_EQ(IniList("Adapter 0"), keys);
  EXPECT_EQ(IniList("Adapter 1"), keys);
  EXPECT_EQ(IniValue("Adapter 0", "Description"), "NE2000 Compatible");
  EXPECT_EQ(IniValue("Adapter 0", "Physical Address"), "00-40-05-1A-2B-3C");
  EXPECT_EQ(IniValue("Adapter 0", "DHCP Enabled"), "No");
  EXPECT_EQ(IniValue("Adapter 0", "IP Address"), *address);
  EXPECT_EQ(IniValue("Adapter 0", "Subnet Mask"), "255.0.0.0");
  EXPECT_EQ(IniValue("Adapter 0", "Default Gateway"), "127.0.0.1");
  EXPECT_EQ(IniValue("Adapter 1", "Description"), "Dial-Up Adapter");
  EXPECT_EQ(IniValue("Adapter 1", "DHCP Enabled"), "Yes");
  EXPECT_EQ(IniValue("Adapter 1", "DHCP Server"), "255.255.255.255");
  EXPECT_FALSE(ReportsLeftBehind());
}

// A report program of the test's own: values are cut at a second ":", a line without ":" gives
// an empty value, and the host name and lease times are not kept.
TEST_F(IpConfig98Test, ValuesEndAtTheirNextColon) {
  const auto script = machine_.root().parent_path() / "report.sh";
  // The loop leaves the last argument in "last", which is the report's path. The final expansion
  // cuts off its folder, so the report is written by bare name into the folder the program was
  // started in.
  std::ofstream(script) << "#!/bin/sh\n"
                           "for last; do :; done\n"
                           "printf '\\tHost Name . . : annspc\\r\\n"
                           "\\tDescription . . : Modem: external\\r\\n"
                           "\\tIP Address. . : 10.0.0.2\\r\\n"
                           "\\tLease Obtained. . : 12 18 26 10:30:00 AM\\r\\n"
                           "Description without colon\\r\\n' >\"${last##*\\\\}\"\n";
  // The file is created without the right to execute, and the mapped program could not start.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  ASSERT_TRUE(win::SetProgramMapping("C:\\WINDOWS\\WinIpCfg.exe", script.string()));

  EXPECT_EQ(Call("WinIpConfig", ""), 1);
  // There are two "Description" lines in the report, and each one opens a new section.
  EXPECT_EQ(IniList(nullptr), (std::vector<std::string>{"Adapter 0", "Adapter 1"}));
  // The lease line has several colons and the host name one; neither name is kept, whatever its
  // value looks like.
  EXPECT_EQ(IniList("Adapter 0"), (std::vector<std::string>{"Description", "IP Address"}));
  EXPECT_EQ(IniValue("Adapter 0", "Description"), "Modem");
  EXPECT_EQ(IniValue("Adapter 0", "IP Address"), "10.0.0.2");
  EXPECT_EQ(IniValue("Adapter 1", "Description"), "");
  EXPECT_FALSE(ReportsLeftBehind());
}

using IpConfigXpTest = ScriptExtensionTestOn<MachineOf<machine::OsVersion::kWinXp>>;

// No program is mapped here, so the start fails: the call returns 0, and neither an INI file nor a
// report is created.
TEST_F(IpConfigXpTest, WithoutTheProgramNothingIsWritten) {
  EXPECT_EQ(Call("WinIpConfig", ""), 0);
  EXPECT_EQ(win::GetFileAttributes("C:\\WINDOWS\\KYVIP.ini"), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(ReportsLeftBehind());
}

}  // namespace
}  // namespace scriptext_testing
