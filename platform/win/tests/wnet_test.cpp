#include "platform/win/wnet.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/library.h"
#include "platform/win/registry.h"
#include "platform/win/registry_values.h"
#include "platform/win/tests/test_machine.h"
#include "platform/win/volumes.h"

namespace win {
namespace {

class WNetTest : public ::testing::Test {
 protected:
  WNetTest() : machine_(TraitsOf()) {}

  static machine::MachineTraits TraitsOf() {
    machine::MachineTraits traits;
    traits.computer = "SALESPC";
    traits.user = "Ann";
    return traits;
  }

  void SetUp() override {
    ASSERT_TRUE(CreateDirectory("C:\\Shared Docs", nullptr));
    machine_.WriteFile(machine_.c() / "Shared Docs" / "Plan.txt", "plan");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE,
                             "SYSTEM\\CurrentControlSet\\Services\\LanmanServer\\Shares", 0,
                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    std::string data = std::string("Path=C:\\Shared Docs") + '\0' + "Type=0" + '\0' + '\0';
    RegSetValueEx(key, "Docs", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                  static_cast<DWORD>(data.size()));
    RegCloseKey(key);
  }

  static NETRESOURCE Disk(const char* local, const char* remote) {
    NETRESOURCE resource{};
    resource.dwType = RESOURCETYPE_DISK;
    resource.lpLocalName = const_cast<char*>(local);
    resource.lpRemoteName = const_cast<char*>(remote);
    return resource;
  }

  testing::TestMachine machine_;
};

TEST_F(WNetTest, ConnectUseAndDisconnectADrive) {
  NETRESOURCE resource = Disk("P:", "\\\\SALESPC\\Docs");
  ASSERT_EQ(WNetAddConnection2(&resource, nullptr, nullptr, CONNECT_UPDATE_PROFILE), NO_ERROR);
  EXPECT_EQ(GetDriveType("P:\\"), DRIVE_REMOTE);
  EXPECT_NE(GetFileAttributes("P:\\Plan.txt"), INVALID_FILE_ATTRIBUTES);
  char remote[64] = {};
  DWORD length = sizeof(remote);
  EXPECT_EQ(WNetGetConnection("p:", remote, &length), NO_ERROR);
  EXPECT_STREQ(remote, "\\\\SALESPC\\Docs");
  char small[4] = {};
  length = sizeof(small);
  EXPECT_EQ(WNetGetConnection("P:", small, &length), ERROR_MORE_DATA);
  EXPECT_EQ(length, 15u);
  char user[64] = {};
  length = sizeof(user);
  EXPECT_EQ(WNetGetUser("P:", user, &length), NO_ERROR);
  EXPECT_STREQ(user, "Ann");
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Network\\P", "RemotePath"), "\\\\SALESPC\\Docs");
  EXPECT_EQ(WNetAddConnection2(&resource, nullptr, nullptr, 0), ERROR_ALREADY_ASSIGNED);

  // Disconnected but remembered: the name is still given, with "unavailable".
  ASSERT_EQ(WNetCancelConnection2("P:", 0, FALSE), NO_ERROR);
  EXPECT_EQ(GetDriveType("P:\\"), DRIVE_NO_ROOT_DIR);
  length = sizeof(remote);
  EXPECT_EQ(WNetGetConnection("P:", remote, &length), ERROR_CONNECTION_UNAVAIL);
  EXPECT_EQ(WNetCancelConnection2("P:", CONNECT_UPDATE_PROFILE, FALSE), NO_ERROR);
  length = sizeof(remote);
  EXPECT_EQ(WNetGetConnection("P:", remote, &length), ERROR_NOT_CONNECTED);
  EXPECT_EQ(WNetCancelConnection2("P:", 0, FALSE), ERROR_NOT_CONNECTED);
  EXPECT_EQ(GetLastError(), ERROR_NOT_CONNECTED);
}

TEST_F(WNetTest, RefusedConnectionsGiveWindowsErrors) {
  struct Case {
    const char* local;
    const char* remote;
    DWORD type;
    DWORD error;
  } cases[] = {
      {"P:", "\\\\OTHERPC\\Docs", RESOURCETYPE_DISK, ERROR_BAD_NETPATH},
      {"P:", "\\\\SALESPC\\Nothing", RESOURCETYPE_DISK, ERROR_BAD_NET_NAME},
      {"P:", "C:\\Shared Docs", RESOURCETYPE_DISK, ERROR_BAD_NET_NAME},
      {"C:", "\\\\SALESPC\\Docs", RESOURCETYPE_DISK, ERROR_ALREADY_ASSIGNED},
      {"PP", "\\\\SALESPC\\Docs", RESOURCETYPE_DISK, ERROR_BAD_DEVICE},
      {"P:", "\\\\SALESPC\\Docs", RESOURCETYPE_PRINT, ERROR_BAD_DEV_TYPE},
  };
  for (const auto& c : cases) {
    NETRESOURCE resource = Disk(c.local, c.remote);
    resource.dwType = c.type;
    EXPECT_EQ(WNetAddConnection2(&resource, nullptr, nullptr, 0), c.error) << c.remote;
    EXPECT_EQ(GetLastError(), c.error);
  }
  char remote[64] = {};
  DWORD length = sizeof(remote);
  EXPECT_EQ(WNetGetConnection("C:", remote, &length), ERROR_NOT_CONNECTED);
  EXPECT_EQ(WNetGetConnection("CC", remote, &length), ERROR_BAD_DEVICE);
}

TEST_F(WNetTest, UseConnectionTakesAFreeLetterAndResourceInformationNamesTheProvider) {
  NETRESOURCE resource = Disk(nullptr, "\\\\localhost\\Docs");
  char access[64] = {};
  DWORD size = sizeof(access);
  DWORD result = 0;
  ASSERT_EQ(WNetUseConnection(nullptr, &resource, nullptr, nullptr, CONNECT_REDIRECT, access, &size,
                              &result),
            NO_ERROR);
  EXPECT_STREQ(access, "Y:");  // Z: is taken by the host's root
  EXPECT_EQ(result, CONNECT_LOCALDRIVE);
  EXPECT_EQ(WNetCancelConnection2(access, 0, FALSE), NO_ERROR);

  NETRESOURCE query = Disk(nullptr, "\\\\SALESPC\\Docs\\Plan.txt");
  query.dwScope = RESOURCE_GLOBALNET;
  DWORD needed = 8;
  char tiny[8];
  char* system = nullptr;
  EXPECT_EQ(WNetGetResourceInformation(&query, tiny, &needed, &system), ERROR_MORE_DATA);
  std::string buffer(needed, '\0');
  ASSERT_EQ(WNetGetResourceInformation(&query, buffer.data(), &needed, &system), NO_ERROR);
  const auto* info = reinterpret_cast<const NETRESOURCE*>(buffer.data());
  EXPECT_STREQ(info->lpRemoteName, "\\\\SALESPC\\Docs");
  EXPECT_STREQ(info->lpProvider, "Microsoft Windows Network");
  ASSERT_TRUE(system);
  EXPECT_STREQ(system, "\\Plan.txt");

  // The calls are found through "mpr.dll" as programs look for them.
  HMODULE mpr = LoadLibrary("mpr.dll");
  ASSERT_TRUE(mpr);
  EXPECT_EQ(GetProcAddress(mpr, "WNetGetResourceInformationA"),
            reinterpret_cast<FARPROC>(&WNetGetResourceInformation));
}

TEST_F(WNetTest, AnUnreachableNetworkRefusesConnectionsAndTheNamesItWouldServe) {
  ASSERT_TRUE(SetNetworkReachable(false));
  EXPECT_FALSE(IsNetworkReachable());
  NETRESOURCE resource = Disk("P:", "\\\\SALESPC\\Docs");
  EXPECT_EQ(WNetAddConnection2(&resource, nullptr, nullptr, 0), ERROR_NETWORK_UNREACHABLE);
  for (const char* path : {"P:\\", "\\\\SALESPC\\Docs\\Plan.txt"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(GetFileAttributes(path), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_NETWORK_UNREACHABLE);
  }
  EXPECT_NE(GetFileAttributes("C:\\Shared Docs\\Plan.txt"), INVALID_FILE_ATTRIBUTES);

  ASSERT_TRUE(SetNetworkReachable(true));
  EXPECT_EQ(GetFileAttributes("Q:\\"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(WNetAddConnection2(&resource, nullptr, nullptr, 0), NO_ERROR);
}

TEST(WNetProviderTest, TheProviderIsNamedAsEachSystemNamesIt) {
  for (const auto& [os, name] :
       {std::pair{machine::OsVersion::kWinXp, "Microsoft Windows Network"},
        std::pair{machine::OsVersion::kWin2000, "Microsoft Windows Network"},
        std::pair{machine::OsVersion::kWin98, "Microsoft Network"}}) {
    machine::MachineTraits traits;
    traits.os = os;
    testing::TestMachine machine(traits);
    EXPECT_EQ(NetworkProviderName(), name);
  }
}

}  // namespace
}  // namespace win
