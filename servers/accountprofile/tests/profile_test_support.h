// What the account-profile tests share: objects made by class identifier, their answers read as
// plain values, and an XP machine whose logged-on user is "User", with the profiles of two more
// accounts and of one whose account is gone.
#ifndef SERVERS_ACCOUNTPROFILE_TESTS_PROFILE_TEST_SUPPORT_H_
#define SERVERS_ACCOUNTPROFILE_TESTS_PROFILE_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"
#include "platform/win/account_store.h"
#include "platform/win/net_accounts.h"
#include "platform/win/registry.h"
#include "platform/win/sid.h"
#include "servers/accountprofile/account_profile_interfaces.h"
#include "servers/testing/profile_list_entry.h"
#include "servers/testing/server_machine_test.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"

namespace {

namespace fs = std::filesystem;
using win::ComPtr;
using win::UniqueBstr;

inline std::string Text(IAccountProfile* profile,
                        win::HRESULT (IAccountProfile::*get)(win::BSTR*)) {
  win::BSTR text = nullptr;
  if ((profile->*get)(&text) != win::S_OK)
    return "<failed>";
  UniqueBstr held(text);
  return win::BstrToAnsi(text).value_or("?");
}

inline win::LONG Error(IAccountProfile* profile) {
  win::LONG error = -1;
  profile->get_LastError(&error);
  return error;
}

inline bool Flag(IAccountProfile* profile, win::HRESULT (IAccountProfile::*query)(win::LONG*)) {
  win::LONG flag = -1;
  (profile->*query)(&flag);
  return flag == 1;
}

inline ComPtr<IAccountProfile3> MakeProfile() {
  ComPtr<IAccountProfile3> profile;
  EXPECT_EQ(win::CoCreateInstance(CLSID_AccountProfile, nullptr, win::CLSCTX_INPROC_SERVER,
                                  IAccountProfile3::kIid, profile.ReleaseAndGetVoidAddressOf()),
            win::S_OK);
  return profile;
}

inline ComPtr<IAccountProfile3> ProfileOf(const std::string& user_name) {
  ComPtr<IAccountProfile3> profile = MakeProfile();
  profile->put_UserName(UniqueBstr(win::AnsiToBstr(user_name)).Get());
  return profile;
}

// A value of a registry key as "type:text" ("" when missing).
inline std::string ValueOf(const std::string& key_path, const std::string& name) {
  RegistryKey key(key_path);
  if (!key.Open(win::KEY_READ))
    return "";
  auto value = key.FindValue(name);
  if (!value.IsValid())
    return "";
  return std::to_string(value->GetType()) + ":" +
         (value->GetType() == win::REG_DWORD ? std::to_string(value->GetBool())
                                             : value->GetString());
}

inline UniqueBstr Bstr(const std::string& text) {
  return UniqueBstr(win::AnsiToBstr(text));
}

using server_testing::kProfileList;

class AccountProfileTest : public server_testing::ServerMachineTest {
 protected:
  AccountProfileTest() : ServerMachineTest("vrnl_acctprof_", "KYVAccountProfileNT.so") {}

  void SetUp() override {
    ServerMachineTest::SetUp();
    user_sid_ = SidOf("User");
    for (const char* name : {"Ann", "Bob"})
      AddAccountWithProfile(name, name);
    // An account deleted after its profile was made: only the folder still names it.
    AddAccountWithProfile("Cyd", "cyd.OLDPC.001");
    ASSERT_EQ(win::DeleteUser("Cyd", false), 0u);
  }

  fs::path Profiles() const { return dir_ / "drive_c" / "Documents and Settings"; }

  static std::string SidOf(const std::string& name) {
    auto account = win::FindAccountByName(name);
    return account ? win::SidToText(account->sid.data()) : std::string();
  }

  // A local account, and a ProfileList entry for `folder` (a Windows path under the profiles
  // folder unless it has a drive) with a hive that names the account.
  void AddAccountWithProfile(const std::string& name, const std::string& folder) {
    if (!win::FindAccountByName(name)) {
      ASSERT_EQ(win::AddUser({name, "", "", win::UF_NORMAL_ACCOUNT, false}, false), 0u);
    }
    const std::string sid = SidOf(name);
    sids_[name] = sid;
    const bool under_profiles = folder.find(':') == std::string::npos;
    if (under_profiles) {
      fs::create_directories(Profiles() / folder / "Desktop");
      std::ofstream(Profiles() / folder / "Desktop" / "note.txt") << name;
      std::ofstream(Profiles() / folder / "NTUSER.DAT")
          << "WINE REGISTRY Version 2\n\n[Software\\\\Sample] 0\n\"Owner\"=\"" << name << "\"\n";
    }
    server_testing::AddProfileListEntry(
        sid, under_profiles ? "%SystemDrive%\\Documents and Settings\\" + folder : folder);
  }

  static bool EntryExists(const std::string& sid) {
    win::HKEY key = nullptr;
    if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, (std::string(kProfileList) + "\\" + sid).c_str(),
                          0, win::KEY_READ, &key) != 0)
      return false;
    win::RegCloseKey(key);
    return true;
  }

  // What another process on the machine reads from a loaded hive ("" when the key is not there).
  std::string OwnerSeenByAnotherProcess(const std::string& sid) const {
    const std::string command = "VRNL_MACHINE='" + dir_.string() +
                                "' '" VRNL_BINARY_DIR "/bin/winmachine' reg '" + dir_.string() +
                                "' query 'HKU\\" + sid + "\\Software\\Sample' /v Owner 2>/dev/null";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[256];
      while (std::fgets(buffer, sizeof(buffer), pipe))
        output += buffer;
      ::pclose(pipe);
    }
    return output;
  }

  std::string user_sid_;
  std::map<std::string, std::string> sids_;
};

}  // namespace

#endif  // SERVERS_ACCOUNTPROFILE_TESTS_PROFILE_TEST_SUPPORT_H_
