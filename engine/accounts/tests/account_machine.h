// What the account-map tests share: the account-profile and security-identifier servers
// registered on the current machine, the machine joined to the domain CORP, and accounts of the
// machine or of CORP with a profile folder, a ProfileList entry and a hive that names them.
#ifndef ENGINE_ACCOUNTS_TESTS_ACCOUNT_MACHINE_H_
#define ENGINE_ACCOUNTS_TESTS_ACCOUNT_MACHINE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/com/runtime.h"
#include "platform/machine/machine_root.h"
#include "platform/win/account_store.h"
#include "platform/win/library.h"
#include "platform/win/net_accounts.h"
#include "platform/win/registry.h"
#include "platform/win/sid.h"
#include "servers/testing/profile_list_entry.h"

namespace account_testing {

inline constexpr char kWinlogon[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

// Registers a server of the build's Components folder by its own DllRegisterServer.
inline void RegisterComponent(const std::string& file) {
  const std::string path = "Z:" VRNL_BINARY_DIR "/bin/Components/" + file;
  win::HMODULE module = win::LoadLibrary(path.c_str());
  ASSERT_TRUE(module) << file;
  auto entry = reinterpret_cast<win::DllRegisterServerFunction>(
      win::GetProcAddress(module, "DllRegisterServer"));
  ASSERT_TRUE(entry && entry() == win::S_OK) << file;
}

inline void RegisterAccountServers() {
  RegisterComponent("KYVAccountProfileNT.so");
  RegisterComponent("TalvoraSecurityAccess.so");
}

inline void SetText(const std::string& key_path, const std::string& name, const std::string& text) {
  win::HKEY key = nullptr;
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, key_path.c_str(), 0, nullptr, 0,
                                win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
            0);
  win::RegSetValueEx(key, name.c_str(), 0, win::REG_SZ,
                     reinterpret_cast<const win::BYTE*>(text.c_str()),
                     static_cast<win::DWORD>(text.size() + 1));
  win::RegCloseKey(key);
}

// Joins CORP, which the machine then names as the domain of its computer account.
inline void JoinCorp() {
  ASSERT_EQ(win::JoinDomain("CORP", "DC1"), 0u);
  SetText(kWinlogon, "CachePrimaryDomain", "CORP");
}

inline std::string SidOf(const std::string& account) {
  auto found = win::FindAccountByName(account);
  return found ? win::SidToText(found->sid.data()) : std::string();
}

// An account of this machine (or, with `domain`, of CORP); with `folder`, its profile there,
// below "Documents and Settings".
inline void AddAccount(const std::string& name, bool domain, const std::string& folder) {
  ASSERT_EQ(win::AddUser({name, "", "", win::UF_NORMAL_ACCOUNT, false}, domain), 0u);
  if (folder.empty())
    return;
  const std::string sid = SidOf(domain ? "CORP\\" + name : name);
  ASSERT_FALSE(sid.empty());
  const std::filesystem::path profile =
      machine::CurrentRoot() / "drive_c" / "Documents and Settings" / folder;
  std::filesystem::create_directories(profile / "Desktop");
  std::ofstream(profile / "NTUSER.DAT")
      << "WINE REGISTRY Version 2\n\n[Software\\\\Sample] 0\n\"Owner\"=\"" << name << "\"\n";
  server_testing::AddProfileListEntry(sid, "%SystemDrive%\\Documents and Settings\\" + folder);
}

// The machine joined to CORP, with the profiles of the local user Ann and of carol of CORP; the
// security-identifier server registered (the account-profile server is the caller's).
inline void AddCorpAccounts() {
  RegisterComponent("TalvoraSecurityAccess.so");
  JoinCorp();
  AddAccount("Ann", false, "Ann");
  AddAccount("carol", true, "carol");
}

// The default user's hive, which a new profile starts from.
inline void AddDefaultUserHive() {
  const std::filesystem::path folder =
      machine::CurrentRoot() / "drive_c" / "Documents and Settings" / "Default User";
  std::filesystem::create_directories(folder / "Desktop");
  std::ofstream(folder / "NTUSER.DAT")
      << "WINE REGISTRY Version 2\n\n[Control Panel\\\\Desktop] 0\n\"Wallpaper\"=\"\"\n";
}

}  // namespace account_testing

#endif  // ENGINE_ACCOUNTS_TESTS_ACCOUNT_MACHINE_H_
