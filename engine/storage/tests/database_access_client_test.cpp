#include "engine/storage/database_access_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/request/options_manager.h"
#include "engine/storage/tests/database_access_fixture.h"
#include "platform/com/hresult.h"
#include "platform/res/version.h"
#include "platform/win/error.h"
#include "platform/win/find_file.h"
#include "platform/win/tests/test_machine.h"
#include "shared/crypto/encrypted_data.h"

namespace {

using engine_testing::DatabaseAccessMachineTest;

class DatabaseAccessClientTest : public DatabaseAccessMachineTest {
 protected:
  void SetUp() override {
    // The registration command and the current root are built from dir_, so the base is set up
    // first.
    DatabaseAccessMachineTest::SetUp();
    ASSERT_TRUE(RegisterStandIn());
  }

  // HKLM\SOFTWARE\Sample with the subkeys and REG_SZ values given.
  static win::HKEY SampleKey(const std::vector<std::string>& sub_keys,
                             const std::vector<std::string>& values = {}) {
    // The caller receives this handle open and has to close it.
    win::HKEY key = nullptr;
    win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Sample", 0, nullptr,
                        win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS, nullptr, &key, nullptr);
    for (const std::string& name : sub_keys) {
      win::HKEY sub = nullptr;
      win::RegCreateKey(key, name.c_str(), &sub);
      win::RegCloseKey(sub);
    }
    // The size 5 is "data" with its closing NUL, which the size checks further down count on.
    for (const std::string& name : values)
      win::RegSetValueEx(key, name.c_str(), 0, win::REG_SZ,
                         reinterpret_cast<const win::BYTE*>("data"), 5);
    return key;
  }
};

// A plain TEST, because the fixture would register the server. The machine and COM are set up by
// hand instead.
TEST(DatabaseAccessClientMissingTest, UnregisteredServerLeavesNoInterface) {
  win::testing::TestMachine machine;
  ASSERT_EQ(win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED), win::S_OK);
  {
    // The inner block destroys the client before CoUninitialize, since COM interfaces must not be
    // released after COM is shut down.
    DatabaseAccessClient client;
    EXPECT_FALSE(client.HasInterface());
    EXPECT_TRUE(win::FAILED(client.GetLastResult()));
    EXPECT_FALSE(client.Login("OEM", "C:\\store.kyv"));
    EXPECT_EQ(client.GetLastError().GetError(), DatabaseAccessClient::kMissingServer);
  }
  win::CoUninitialize();
}

TEST_F(DatabaseAccessClientTest, CopyKeepsTheServerAfterTheFirstIsGone) {
  // A byte's position is the capability's number: position 2 holds 7, position 1 holds 0 and
  // position 7 holds 1.
  const win::BYTE capabilities[8] = {1, 0, 7, 0, 0, 0, 0, 1};
  SetSetting("Capabilities", win::REG_BINARY, capabilities, sizeof(capabilities));
  auto first = std::make_unique<DatabaseAccessClient>();
  ASSERT_TRUE(first->HasInterface());
  EXPECT_EQ(first->GetLastResult(), win::S_OK);
  DatabaseAccessClient copy(*first);
  // With the first client gone, the copy has to keep the server alive by itself.
  first.reset();
  EXPECT_EQ(copy.GetCapability(2), 7);
  EXPECT_EQ(copy.GetCapability(1), 0);
  DatabaseAccessClient assigned(nullptr);
  assigned = copy;
  EXPECT_EQ(assigned.GetCapability(7), 1);
  // The three queries are the whole record: constructing, copying and assigning leave no line in
  // it.
  EXPECT_EQ(Calls(), "GetCapability 2\nGetCapability 1\nGetCapability 7\n");
}

TEST_F(DatabaseAccessClientTest, FourTextLoginDecryptsThePasswordForTheServer) {
  // The server compares against plain text, so a login that succeeds shows the password was
  // decrypted on the way.
  SetText("Password", "s3cret");
  const OptionsManager& manager = *OptionsManager::GetInstance();
  DatabaseAccessClient client;
  EXPECT_TRUE(client.Login("ann", EncryptedString("s3cret", manager.GetCipher(), manager.GetKey()),
                           "OEM", "C:\\store.kyv"));
  EXPECT_FALSE(client.Login("ann", EncryptedString("wrong", manager.GetCipher(), manager.GetKey()),
                            "OEM", "C:\\store.kyv"));
  EXPECT_EQ(client.GetLastError().GetError(), win::ERROR_ACCESS_DENIED);
  EXPECT_TRUE(client.Login("OEM", "C:\\store.kyv"));
  // The refused login is recorded too, and the two-text form reaches the server as a different
  // method.
  EXPECT_EQ(Calls(), "Login4 ann\nLogin4 ann\nLogin2\n");
}

// The capacity counts the closing NUL: "abcdefgh" has 8 characters and fits in 9 but not in 8,
// "valuename" has 9 and needs 10.
TEST_F(DatabaseAccessClientTest, EnumeratedNameMustFitTheCallersCapacity) {
  win::HKEY sample = SampleKey({"abcdefgh"}, {"valuename"});
  win::RegCloseKey(sample);
  DatabaseAccessClient client;
  win::HKEY key = nullptr;
  ASSERT_TRUE(
      client.RegOpenKey(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Sample", 0, win::KEY_READ, &key));
  struct Case {
    bool value;
    win::DWORD capacity;
    bool fits;
    std::string name;
  };
  for (const Case& test : {Case{false, 9, true, "abcdefgh"}, Case{false, 8, false, ""},
                           Case{true, 10, true, "valuename"}, Case{true, 9, false, ""}}) {
    SCOPED_TRACE(test.capacity);
    char name[32] = {};
    // Goes in as the capacity and comes out of a successful read as the length without the NUL: 9
    // becomes 8 for "abcdefgh".
    win::DWORD length = test.capacity;
    win::DWORD type = 0;
    const bool read = test.value ? client.RegEnumValue(key, 0, name, &length, &type)
                                 : client.RegEnumKey(key, 0, name, &length);
    EXPECT_EQ(read, test.fits);
    EXPECT_EQ(name, test.name);
    if (test.fits) {
      EXPECT_EQ(length, test.name.size());
      EXPECT_EQ(type, test.value ? win::REG_SZ : 0u);
    } else {
      EXPECT_EQ(client.GetLastError().GetError(), win::ERROR_MORE_DATA);
    }
  }
  char name[32] = {};
  win::DWORD length = sizeof(name);
  // Index 1 is past the single subkey; the end has its own error code, distinct from that of a
  // short buffer.
  EXPECT_FALSE(client.RegEnumKey(key, 1, name, &length));
  EXPECT_EQ(client.GetLastError().GetError(), win::ERROR_NO_MORE_ITEMS);
  EXPECT_TRUE(client.RegCloseKey(key));
}

TEST_F(DatabaseAccessClientTest, SizeQueryAnswersTheSizeWithoutData) {
  win::RegCloseKey(SampleKey({}, {"text"}));
  DatabaseAccessClient client;
  win::HKEY key = nullptr;
  ASSERT_TRUE(
      client.RegOpenKey(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Sample", 0, win::KEY_READ, &key));
  win::DWORD size = 0;
  // Without a buffer the call returns false although nothing went wrong. A caller recognises this
  // by ERROR_SUCCESS and finds the size needed, 5, in the last argument.
  EXPECT_FALSE(client.RegQueryValue(key, "text", nullptr, nullptr, &size));
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(client.GetLastError().GetError(), win::ERROR_SUCCESS);

  win::BYTE small[2] = {};
  size = sizeof(small);
  EXPECT_FALSE(client.RegQueryValue(key, "text", nullptr, small, &size));
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(client.GetLastError().GetError(), win::ERROR_MORE_DATA);

  win::BYTE data[8] = {};
  win::DWORD type = 0;
  // The failed call left 5 here, so the buffer's real capacity is set again.
  size = sizeof(data);
  ASSERT_TRUE(client.RegQueryValue(key, "text", &type, data, &size));
  EXPECT_EQ(type, win::REG_SZ);
  EXPECT_EQ(size, 5u);
  EXPECT_STREQ(reinterpret_cast<char*>(data), "data");

  // Starting at 9 shows that the 0 expected below was written by the call.
  win::DWORD sub_keys = 9, values = 0, longest_data = 0;
  EXPECT_TRUE(client.RegQueryInfoKey(key, &sub_keys, nullptr, &values, nullptr, &longest_data));
  EXPECT_EQ(sub_keys, 0u);
  EXPECT_EQ(values, 1u);
  EXPECT_GE(longest_data, 5u);
  EXPECT_FALSE(client.RegQueryValue(key, "missing", nullptr, data, &size));
  EXPECT_EQ(client.GetLastError().GetError(), win::ERROR_FILE_NOT_FOUND);
}

TEST_F(DatabaseAccessClientTest, FindListsAFolderAndReportsTheServersErrors) {
  std::filesystem::create_directories(dir_ / "drive_c" / "data");
  std::ofstream(dir_ / "drive_c" / "data" / "one.txt") << "1";
  std::ofstream(dir_ / "drive_c" / "data" / "two.txt") << "22";
  DatabaseAccessClient client;
  win::WIN32_FIND_DATA data{};
  win::LONG_PTR handle = client.FindFirstFile("C:\\data\\*.txt", &data);
  ASSERT_NE(handle, -1);
  // The first match arrives with the handle, so it is taken before the loop asks for more.
  std::vector<std::string> names{data.cFileName};
  while (client.FindNextFile(handle, &data))
    names.push_back(data.cFileName);
  // FindNextFile returns false both at the end and on a failure; the error code tells them apart.
  EXPECT_EQ(client.GetLastError().GetError(), win::ERROR_NO_MORE_FILES);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"one.txt", "two.txt"}));
  EXPECT_TRUE(client.FindClose(handle));

  EXPECT_EQ(client.FindFirstFile("C:\\missing\\*.*", &data), -1);
  EXPECT_EQ(client.GetLastError().GetError(), win::ERROR_PATH_NOT_FOUND);

  InjectError("FindNextFile", 4313);
  // The injected error leaves FindFirstFile alone, so the failure comes in the middle of a
  // listing.
  handle = client.FindFirstFile("C:\\data\\*.txt", &data);
  EXPECT_FALSE(client.FindNextFile(handle, &data));
  EXPECT_EQ(client.GetLastError().GetError(), 4313u);
  client.FindClose(handle);

  InjectError("RegLoadKey", win::ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(client.RegLoadKey(win::HKEY_USERS, "Profile", "C:\\ntuser.dat"));
  EXPECT_EQ(client.GetLastError().GetError(), win::ERROR_SHARING_VIOLATION);
}

TEST_F(DatabaseAccessClientTest, ProfileStringsFollowThePrivateProfileConvention) {
  std::ofstream(dir_ / "drive_c" / "app.ini") << "[One]\na=1\n[Two]\nb=2\n";
  DatabaseAccessClient client;
  char buffer[32];
  // Filled with x so that the NULs checked below must have been written by the call.
  std::fill(std::begin(buffer), std::end(buffer), 'x');
  // One, NUL, Two, NUL make 8; the further NUL that closes the list is written but not counted.
  EXPECT_EQ(client.GetProfileString("", "", "", buffer, sizeof(buffer), "C:\\app.ini"), 8u);
  EXPECT_EQ(std::string(buffer, 9), std::string("One\0Two\0\0", 9));
  EXPECT_EQ(client.GetProfileString("One", "a", "", buffer, sizeof(buffer), "C:\\app.ini"), 1u);
  EXPECT_STREQ(buffer, "1");
  // A list cut at the buffer answers its size minus 2, telling the caller to read again.
  DatabaseAccessClient fresh;
  char small[6];
  EXPECT_EQ(fresh.GetProfileString("", "", "", small, sizeof(small), "C:\\app.ini"), 4u);
  EXPECT_EQ(small[4], '\0');
  EXPECT_EQ(small[5], '\0');
  EXPECT_EQ(client.GetDriveType("C:\\"), 3u);
  EXPECT_EQ(client.ResolvePath("C:\\app.ini"), "C:\\app.ini");
}

TEST_F(DatabaseAccessClientTest, FilesAreCopiedAndTheirVersionsRead) {
  std::ofstream(dir_ / "drive_c" / "one.txt") << "1";
  DatabaseAccessClient client;
  // The last argument forbids overwriting, so the same copy fails once its target exists.
  EXPECT_TRUE(client.CopyFile("C:\\one.txt", "C:\\two.txt", true));
  EXPECT_FALSE(client.CopyFile("C:\\one.txt", "C:\\two.txt", true));
  EXPECT_EQ(client.GetLastError().GetError(), win::ERROR_FILE_EXISTS);

  win::VS_FIXEDFILEINFO version{};
  ASSERT_TRUE(client.GetFileVersion("Z:" VRNL_COMPONENTS_DIR "/KYVEngineResource.dll", &version));
  EXPECT_EQ(version.dwSignature, 0xFEEF04BDu);
  // Each half holds two 16-bit parts: 0x00010000 is 1.0 and 0x00000001 is 0.1, giving version
  // 1.0.0.1.
  EXPECT_EQ(version.dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(version.dwFileVersionLS, 0x00000001u);
  EXPECT_FALSE(client.GetFileVersion("C:\\one.txt", &version));
}

}  // namespace
