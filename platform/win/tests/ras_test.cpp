#include "platform/win/ras.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/machine/machine_setup.h"
#include "platform/win/error.h"
#include "platform/win/profile.h"
#include "platform/win/shell_folders.h"
#include "platform/win/tests/test_machine.h"

namespace {

machine::MachineTraits TraitsOf(machine::OsVersion os) {
  machine::MachineTraits traits;
  traits.os = os;
  return traits;
}

TEST(RasTest, EachVersionAsksForItsOwnRecordSize) {
  struct Case {
    machine::OsVersion os;
    win::DWORD size;
  };
  for (const Case& c :
       {Case{machine::OsVersion::kWin95, 1768}, Case{machine::OsVersion::kWin98, 1768},
        Case{machine::OsVersion::kWinMe, 1768}, Case{machine::OsVersion::kNt4, 1796},
        Case{machine::OsVersion::kWin2000, 2088}, Case{machine::OsVersion::kWinXp, 2884}}) {
    win::testing::TestMachine machine(TraitsOf(c.os));
    win::DWORD size = 0;
    EXPECT_EQ(win::RasGetEntryProperties(nullptr, "Any", nullptr, &size, nullptr, nullptr),
              win::ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, c.size);
  }
}

TEST(RasTest, NtEntriesAreKeptFieldByFieldInThePhonebookFile) {
  win::testing::TestMachine machine(TraitsOf(machine::OsVersion::kWinXp));
  win::RASENTRY entry{};
  entry.dwSize = sizeof entry;
  entry.dwfOptions = 0x10;
  entry.dwCountryCode = 44;
  std::strcpy(entry.szAreaCode, "020");
  std::strcpy(entry.szLocalPhoneNumber, "5551234");
  entry.ipaddrDns = {10, 0, 0, 9};
  std::strcpy(entry.szDeviceType, "modem");
  entry.dwIdleDisconnectSeconds = 600;
  entry.guidId = win::MakeGuid("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
  std::strcpy(entry.szDnsSuffix, "example.test");
  entry.dwRedialPause = 30;
  ASSERT_EQ(win::RasSetEntryProperties(nullptr, "Office", &entry, sizeof entry, nullptr, 0),
            win::ERROR_SUCCESS);

  char common[win::MAX_PATH] = {};
  ASSERT_TRUE(win::SHGetSpecialFolderPath(nullptr, common, win::CSIDL_COMMON_APPDATA, win::FALSE));
  const std::string phonebook =
      std::string(common) + "\\Microsoft\\Network\\Connections\\Pbk\\rasphone.pbk";
  char text[64] = {};
  win::GetPrivateProfileString("Office", "PhoneNumber", "", text, sizeof text, phonebook.c_str());
  EXPECT_STREQ(text, "5551234");
  win::GetPrivateProfileString("Office", "IpDnsAddress", "", text, sizeof text, phonebook.c_str());
  EXPECT_STREQ(text, "10.0.0.9");

  win::RASENTRY back{};
  back.dwSize = sizeof back;
  win::DWORD size = sizeof back;
  ASSERT_EQ(win::RasGetEntryProperties(nullptr, "Office", &back, &size, nullptr, nullptr),
            win::ERROR_SUCCESS);
  EXPECT_EQ(std::memcmp(&back, &entry, sizeof entry), 0);

  // An earlier version's record is known; a size no version has is not.
  win::RASENTRY old{};
  old.dwSize = 1796;
  size = sizeof old;
  ASSERT_EQ(win::RasGetEntryProperties(nullptr, "Office", &old, &size, nullptr, nullptr),
            win::ERROR_SUCCESS);
  EXPECT_STREQ(old.szLocalPhoneNumber, "5551234");
  EXPECT_EQ(old.dwIdleDisconnectSeconds, 600u);
  EXPECT_EQ(old.dwRedialPause, 0u);
  old.dwSize = 1928;
  EXPECT_EQ(win::RasSetEntryProperties(nullptr, "Office", &old, 1928, nullptr, 0),
            win::ERROR_INVALID_SIZE);
  EXPECT_EQ(win::RasGetEntryProperties(nullptr, "Other", &back, &size, nullptr, nullptr),
            win::ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
}

TEST(RasTest, NineXKnowsNoLaterRecord) {
  win::testing::TestMachine machine(TraitsOf(machine::OsVersion::kWin98));
  win::RASENTRY entry{};
  entry.dwSize = 1796;
  EXPECT_EQ(win::RasSetEntryProperties(nullptr, "Office", &entry, 1796, nullptr, 0),
            win::ERROR_INVALID_SIZE);
  entry.dwSize = 1768;
  EXPECT_EQ(win::RasSetEntryProperties(nullptr, "Office", &entry, 1768, nullptr, 0),
            win::ERROR_SUCCESS);
}

}  // namespace
