// A second account on a sample machine, as a first log-on of Bob leaves it: the account, his
// profile folder with his own NTUSER.DAT hive (his Editor font and mouse speed), his ProfileList
// entry and a document; and the reading of an account's hive through RegLoadKey.
#ifndef TOOLS_KYVENGINE_TESTS_SECOND_USER_H_
#define TOOLS_KYVENGINE_TESTS_SECOND_USER_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/testing/sample_machines.h"
#include "platform/machine/machine_root.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/sid.h"

namespace kyvengine_testing {

inline constexpr char kProfileList[] =
    "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
inline constexpr char kBobsDocument[] = "My Documents\\bob-report.txt";

// Bob's own settings, as his hive holds them on the source.
struct HiveValue {
  const char* key;
  const char* name;
  const char* data;  // as RegistryValue prints it
};
inline constexpr HiveValue kBobsValues[] = {
    {"Software\\Sample Vendor\\Editor\\Settings", "Font", "Lucida Console"},
    {"Software\\Sample Vendor\\Editor\\Settings", "FontSize", "0xe"},
    {"Control Panel\\Mouse", "DoubleClickSpeed", "400"},
    {"Control Panel\\Mouse", "MouseSpeed", "2"},
};

// The SID of a local account of the machine, from its SAM; empty when there is none.
inline std::string LocalSid(const std::filesystem::path& root, const std::string& account) {
  const std::string machine_sid = engine_testing::RegistryValue(root, "HKLM\\SAM", "MachineSid");
  const std::string rid =
      engine_testing::RegistryValue(root, "HKLM\\SAM\\Users\\" + account, "Rid");
  if (machine_sid.empty() || rid.empty())
    return std::string();
  return machine_sid + "-" + std::to_string(std::stoul(rid, nullptr, 16));
}

inline void RunWinmachine(const std::filesystem::path& root,
                          const std::vector<std::string>& arguments) {
  std::vector<std::string> all = arguments;
  all.insert(all.begin() + 1, root.string());
  const engine_testing::ProgramOutcome ran = engine_testing::RunProgram(root, "winmachine", all);
  ASSERT_EQ(ran.status, 0) << ran.output;
}

// The account `name` with a profile folder of that name below "Documents and Settings".
inline void AddUserWithProfile(const std::filesystem::path& root,
                               const std::string& name,
                               const std::string& hive_text) {
  RunWinmachine(root, {"user", "add", name});
  const std::string sid = LocalSid(root, name);
  ASSERT_FALSE(sid.empty()) << name;
  const std::filesystem::path profile = root / "drive_c" / "Documents and Settings" / name;
  std::filesystem::create_directories(profile / "My Documents");
  std::filesystem::create_directories(profile / "Desktop");
  std::ofstream(profile / "NTUSER.DAT", std::ios::binary)
      << "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\" << sid << "\n\n"
      << hive_text;
  const std::string entry = std::string(kProfileList) + "\\" + sid;
  RunWinmachine(root, {"reg", "add", entry, "/v", "ProfileImagePath", "/t", "REG_EXPAND_SZ", "/d",
                       "%SystemDrive%\\Documents and Settings\\" + name, "/f"});
  const auto bytes = win::SidFromText(sid);
  ASSERT_TRUE(bytes);
  std::string hex;
  for (win::BYTE byte : *bytes) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", byte);
    hex += pair;
  }
  RunWinmachine(root, {"reg", "add", entry, "/v", "SID", "/t", "REG_BINARY", "/d", hex, "/f"});
}

// Bob on `root`: his hive with the values of kBobsValues and his shell folders, and his document.
inline void AddBob(const std::filesystem::path& root) {
  AddUserWithProfile(
      root, "Bob",
      "[Control Panel\\\\Mouse] 0\n\"DoubleClickSpeed\"=\"400\"\n\"MouseSpeed\"=\"2\"\n\n"
      "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] 0\n"
      "\"Desktop\"=\"C:\\\\Documents and Settings\\\\Bob\\\\Desktop\"\n"
      "\"Personal\"=\"C:\\\\Documents and Settings\\\\Bob\\\\My Documents\"\n\n"
      "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\User Shell Folders] 0\n"
      "\"Desktop\"=str(2):\"%USERPROFILE%\\\\Desktop\"\n"
      "\"Personal\"=str(2):\"%USERPROFILE%\\\\My Documents\"\n\n"
      "[Software\\\\Sample Vendor\\\\Editor\\\\Settings] 0\n\"Font\"=\"Lucida Console\"\n"
      "\"FontSize\"=dword:0000000e\n");
  std::ofstream(
      root / "drive_c" / "Documents and Settings" / "Bob" / "My Documents" / "bob-report.txt",
      std::ios::binary)
      << "Bob's notes on the move.\r\n";
}

// The folder of the ProfileList entry of `sid` ("" when there is none), as Windows keeps it.
inline std::string ProfileImagePath(const std::filesystem::path& root, const std::string& sid) {
  return engine_testing::RegistryValue(root, std::string(kProfileList) + "\\" + sid,
                                       "ProfileImagePath");
}

// A value of a hive file of the machine, read through RegLoadKey under HKEY_USERS in this
// process; "" when it is missing.
class LoadedHive {
 public:
  LoadedHive(const std::filesystem::path& root, const std::string& hive_file) {
    machine::SetCurrentRoot(root);
    loaded_ = win::RegLoadKey(win::HKEY_USERS, kName, hive_file.c_str()) == win::ERROR_SUCCESS;
  }
  ~LoadedHive() {
    if (loaded_)
      win::RegUnLoadKey(win::HKEY_USERS, kName);
  }
  bool IsLoaded() const { return loaded_; }

  std::string Value(const std::string& key_path, const std::string& name) const {
    win::HKEY key = nullptr;
    if (win::RegOpenKeyEx(win::HKEY_USERS, (std::string(kName) + "\\" + key_path).c_str(), 0,
                          win::KEY_READ, &key) != win::ERROR_SUCCESS)
      return std::string();
    win::DWORD type = 0;
    win::BYTE data[512] = {};
    win::DWORD size = sizeof data;
    const bool read =
        win::RegQueryValueEx(key, name.c_str(), nullptr, &type, data, &size) == win::ERROR_SUCCESS;
    win::RegCloseKey(key);
    if (!read)
      return std::string();
    if (type == win::REG_DWORD) {
      char text[16];
      std::snprintf(text, sizeof text, "0x%x",
                    static_cast<unsigned>(data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24));
      return text;
    }
    return std::string(reinterpret_cast<const char*>(data));
  }

 private:
  static constexpr char kName[] = "VrnlCheckedProfile";
  bool loaded_ = false;
};

}  // namespace kyvengine_testing

#endif  // TOOLS_KYVENGINE_TESTS_SECOND_USER_H_
