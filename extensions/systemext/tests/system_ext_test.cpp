/*
 * Calls the system extension's exports on two kinds of machine and compares the registry, the
 * phonebook and the return values with what a script should find. A Windows 98 machine serves the
 * icon, dial-up and policy functions, and a Windows 2000 machine with COM and the shell server
 * serves the file sharing installation. The phonebook and sharing tests are sequences in which a
 * later call depends on what the earlier ones left.
 */
#include <cstring>
#include <string>
#include <vector>

#include "extensions/testing/extension_test.h"
#include "platform/com/runtime.h"
#include "platform/shell/tests/shell_registration.h"
#include "platform/win/ras.h"
#include "platform/win/registry_values.h"

namespace {

using extension_testing::ExtensionTestOn;
using extension_testing::kUserRoot;
using extension_testing::MachineOf;

constexpr char kSystemExt[] = "KYVSystemExt";

using Win98Test = ExtensionTestOn<MachineOf<machine::OsVersion::kWin98>, kSystemExt>;

// Creates missing parent keys too. A failed ASSERT ends only this helper, not the calling test.
void CreateKey(win::HKEY root, const std::string& path) {
  win::HKEY key = nullptr;
  ASSERT_EQ(win::RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, win::KEY_SET_VALUE, nullptr,
                                &key, nullptr),
            win::ERROR_SUCCESS);
  win::RegCloseKey(key);
}

TEST_F(Win98Test, IconNumbersFollowTheVersionTables) {
  struct Case {
    const char* function;
    const char* value;
    const char* number;
    const char* expected;
  };
  // The inputs sit on both sides of the borders where the offset changes, such as 41 and 42 or 64
  // and 65, and include the single exceptions 50 and 79.
  const Case cases[] = {{"GetShellIcon95to98NT", "New95", "41", "41"},
                        {"GetShellIcon95to98NT", "New95", "42", "47"},
                        {"GetShellIcon95to98NT", "New95", "64", "69"},
                        {"GetShellIcon95to98NT", "New95", "65", "71"},
                        {"GetShellIcon98NTto2k", "New98NT", "46", "46"},
                        {"GetShellIcon98NTto2k", "New98NT", "47", "54"},
                        {"GetShellIcon98NTto2k", "New98NT", "50", "107"},
                        {"GetShellIcon98NTto2k", "New98NT", "51", "57"},
                        {"GetShellIcon98NTto2k", "New98NT", "78", "84"},
                        {"GetShellIcon98NTto2k", "New98NT", "79", "86"},
                        {"GetShellIcon98NTto2k", "New98NT", "80", "0"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Call(c.function, c.number), 0);
    EXPECT_EQ(Result("KYVIcon", c.value), c.expected) << c.function << " " << c.number;
  }
}

TEST_F(Win98Test, DialUpBindingsTakeTheFirstFreeInstances) {
  // Two server instances are taken, so the two server searches must end at 0002 and 0003, and one
  // TCP/IP instance moves that search to 0001. Nothing is created for VRedir, which gets 0000.
  for (const char* key : {"Enum\\Network\\VServer\\0000", "Enum\\Network\\VServer\\0001",
                          "Enum\\Network\\MSTCP\\0000"})
    CreateKey(win::HKEY_LOCAL_MACHINE, key);
  EXPECT_EQ(Call("AddDialUp9x", ""), 0);
  EXPECT_EQ(Result("DialUp", "TCP"), "0001");
  EXPECT_EQ(Result("DialUp", "VRedir"), "0000");
  EXPECT_EQ(Result("DialUp", "VServer"), "0002");
  EXPECT_EQ(Result("DialUp", "VServer2"), "0003");
  EXPECT_EQ(Result("DialUp", "NetTrans"), "0001");  // the machine's own TCP/IP is 0000

  // The prefix is compared with its case, so the lower-case binding is not recognized.
  for (auto [binding, tcp] : {std::pair{"MSTCP\\0001", "true"}, std::pair{"mstcp\\0001", "false"},
                              std::pair{"NWLINK\\0000", "false"}, std::pair{"", "false"}}) {
    Call("isBindingMSTCP", binding);
    EXPECT_EQ(Result("DialUp", "TCPBinding"), tcp) << binding;
  }
}

TEST_F(Win98Test, RegisteringClearsTheNoSaveSettingsPolicies) {
  const std::string policies = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
  const std::string local_user =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Group Policy Objects\\LocalUser\\" + policies;
  for (const std::string& path : {policies, local_user}) {
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                                  win::KEY_SET_VALUE, nullptr, &key, nullptr),
              win::ERROR_SUCCESS);
    const win::DWORD one = 1;
    // "NoRun" is a neighbour that has to survive: only the one value may go, not the whole key.
    for (const char* name : {"NoSaveSettings", "NoRun"})
      win::RegSetValueEx(key, name, 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&one),
                         sizeof one);
    win::RegCloseKey(key);
  }
  Call("DllRegisterServer", "");
  for (const std::string& path : {policies, local_user}) {
    EXPECT_FALSE(win::ReadRegistryDword(win::HKEY_CURRENT_USER, path.c_str(), "NoSaveSettings"));
    EXPECT_EQ(win::ReadRegistryDword(win::HKEY_CURRENT_USER, path.c_str(), "NoRun"), 1u);
  }
}

// An entry saved on one machine comes back on another from the migrating user's key.
TEST_F(Win98Test, DialUpEntriesAreSavedAndRecreated) {
  win::RASENTRY entry{};
  // RAS requires the structure's size in its first field, and the size depends on the Windows
  // version, so it is asked for at run time.
  entry.dwSize = win::RasEntrySize();
  std::strcpy(entry.szLocalPhoneNumber, "5551234");
  std::strcpy(entry.szDeviceName, "Sportster 56k");
  ASSERT_EQ(win::RasSetEntryProperties(nullptr, "Office", &entry, entry.dwSize, nullptr, 0),
            win::ERROR_SUCCESS);
  EXPECT_EQ(Call("GetRASEntry", "Office"), 0);
  // A failed lookup returns the RAS error code and saves nothing, which the count of one below
  // confirms.
  EXPECT_EQ(Call("GetRASEntry", "Missing"),
            static_cast<int>(win::ERROR_CANNOT_FIND_PHONEBOOK_ENTRY));
  RegistryKey saved(ResultKey("RASEntries"));
  ASSERT_TRUE(saved.Open(win::KEY_QUERY_VALUE));
  EXPECT_EQ(saved.GetValueCount(), 1u);
  auto office = saved.FindValue("Office");
  ASSERT_TRUE(office.IsValid());
  // Saved at the size RAS reported. 1768 is below the 1928 bytes AddRASEntry restores at most, so
  // the record comes back whole.
  EXPECT_EQ(office->GetSize(), 1768u);
  EXPECT_EQ(office->GetType(), win::REG_BINARY);
  // Not below the administrator's own key.
  EXPECT_FALSE(RegistryKey(ResultKey("RASEntries", "HKCU")).Open(win::KEY_QUERY_VALUE));

  win::HKEY entries = nullptr;
  ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_CURRENT_USER, "RemoteAccess\\Addresses", 0,
                              win::KEY_SET_VALUE, &entries),
            win::ERROR_SUCCESS);
  // Removing the entry here plays the part of the second machine; otherwise the original would
  // satisfy the checks below even if nothing were restored.
  win::RegDeleteValue(entries, "Office");
  win::RegCloseKey(entries);
  EXPECT_EQ(Call("AddRASEntry", ""), 0);
  win::RASENTRY back{};
  back.dwSize = win::RasEntrySize();
  // The size is passed twice, in the structure and as the buffer size, and both must be set before
  // the call.
  win::DWORD size = back.dwSize;
  ASSERT_EQ(win::RasGetEntryProperties(nullptr, "Office", &back, &size, nullptr, nullptr),
            win::ERROR_SUCCESS);
  EXPECT_STREQ(back.szLocalPhoneNumber, "5551234");
  EXPECT_STREQ(back.szDeviceName, "Sportster 56k");
}

// A machine of the NT family whose shell server library is registered, COM running.
struct ServerMachine : MachineOf<machine::OsVersion::kWin2000> {
  ServerMachine() {
    // Balanced by the destructor, so COM stays up as long as the machine object lives.
    win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED);
    // Kept in a field because a GoogleTest ASSERT cannot be used in a constructor; the test checks
    // it first.
    registered = shell_testing::RegisterShellServer();
  }
  ~ServerMachine() { win::CoUninitialize(); }
  bool registered = false;
};
using FileShareTest = ExtensionTestOn<ServerMachine, kSystemExt>;

constexpr char kServerService[] = "System\\CurrentControlSet\\Services\\lanmanserver";
// The class key of network services, below which an installed component has its own subkey.
constexpr char kServiceClass[] =
    "System\\CurrentControlSet\\Control\\Network\\{4D36E974-E325-11CE-BFC1-08002BE10318}";

TEST_F(FileShareTest, TheServerIsInstalledOnceAndNotWhileAnotherHoldsTheLock) {
  ASSERT_TRUE(machine_.registered);
  // The server must not be there at the start, or the later checks would prove nothing about the
  // installation.
  ASSERT_FALSE(win::ReadRegistryDword(win::HKEY_LOCAL_MACHINE, kServerService, "Start"));
  {
    // A separate process holds the lock, so the export must return 0 and leave the service
    // uninstalled.
    auto holder = extension_testing::StartHelper("Holder.exe", "hold NetCfgWriteLock");
    ASSERT_TRUE(holder);
    EXPECT_EQ(Call("InstallFileShare2k", ""), 0);
    EXPECT_FALSE(win::ReadRegistryDword(win::HKEY_LOCAL_MACHINE, kServerService, "Start"));
    holder->Terminate();
    // Waits until the process has really ended and its lock is gone; the next call would wait only
    // 5 ms for it.
    holder->Wait();
  }

  EXPECT_EQ(Call("InstallFileShare2k", ""), 1);
  // 2 is the start type of a service that starts automatically with the system.
  EXPECT_EQ(win::ReadRegistryDword(win::HKEY_LOCAL_MACHINE, kServerService, "Start"), 2u);
  // Kept for the last check, where an equal list shows that the repeated call neither added an
  // instance nor replaced the existing one under another name.
  const auto instances = win::ReadRegistrySubkeys(win::HKEY_LOCAL_MACHINE, kServiceClass);
  ASSERT_EQ(instances.size(), 1u);
  const std::string component = std::string(kServiceClass) + "\\" + instances[0];
  EXPECT_EQ(win::ReadRegistryString(win::HKEY_LOCAL_MACHINE, component.c_str(), "ComponentId"),
            "ms_server");

  // Present: left as it is, so its shares stay.
  EXPECT_EQ(Call("InstallFileShare2k", ""), 1);
  EXPECT_EQ(win::ReadRegistrySubkeys(win::HKEY_LOCAL_MACHINE, kServiceClass), instances);
}

}  // namespace
