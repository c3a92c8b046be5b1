// The ProfileList entry that a first log-on of an account leaves on an NT machine, for tests that
// give accounts profiles of their own.
#ifndef SERVERS_TESTING_PROFILE_LIST_ENTRY_H_
#define SERVERS_TESTING_PROFILE_LIST_ENTRY_H_

#include <gtest/gtest.h>

#include <string>

#include "platform/win/registry.h"
#include "platform/win/sid.h"

namespace server_testing {

inline constexpr char kProfileList[] =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

// The entry of `sid`: its profile folder `image` (expanded when read) and the SID's bytes.
inline void AddProfileListEntry(const std::string& sid, const std::string& image) {
  win::HKEY entry = nullptr;
  ASSERT_EQ(
      win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, (std::string(kProfileList) + "\\" + sid).c_str(),
                          0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &entry, nullptr),
      0);
  win::RegSetValueEx(entry, "ProfileImagePath", 0, win::REG_EXPAND_SZ,
                     reinterpret_cast<const win::BYTE*>(image.c_str()),
                     static_cast<win::DWORD>(image.size() + 1));
  const auto bytes = win::SidFromText(sid);
  ASSERT_TRUE(bytes) << sid;
  win::RegSetValueEx(entry, "SID", 0, win::REG_BINARY, bytes->data(),
                     static_cast<win::DWORD>(bytes->size()));
  win::RegCloseKey(entry);
}

}  // namespace server_testing

#endif  // SERVERS_TESTING_PROFILE_LIST_ENTRY_H_
