#include "shared/time/operating_system_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"
#include "platform/win/tests/test_machine.h"
#include "shared/time/system_information.h"

namespace {

win::OSVERSIONINFOA Version(win::DWORD platform, win::DWORD major, win::DWORD minor) {
  win::OSVERSIONINFOA info;
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  info.dwPlatformId = platform;
  info.dwMajorVersion = major;
  info.dwMinorVersion = minor;
  return info;
}

// A new OperatingSystemInfo reads the version of the machine it is made on: give it one.
class OperatingSystemInfoTest : public ::testing::Test {
 protected:
  win::testing::TestMachine machine_;
};

TEST(OperatingSystemInfoOfMachineTest, EachEmulatedWindows) {
  struct Case {
    machine::OsVersion os;
    int type;
    const char* name;
    bool nt;
    double version;
  };
  const Case cases[] = {
      {machine::OsVersion::kWin95, 0, "Windows 95", false, 4.0},
      {machine::OsVersion::kWin98, 1, "Windows 98", false, 4.1},
      {machine::OsVersion::kWinMe, 4, "Windows Millennium", false, 4.9},
      {machine::OsVersion::kNt4, 2, "Windows NT4", true, 4.0},
      {machine::OsVersion::kWin2000, 3, "Windows 2000", true, 5.0},
      {machine::OsVersion::kWinXp, 5, "Windows XP", true, 5.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machine::MachineTraits traits;
    traits.os = c.os;
    win::testing::TestMachine machine(traits);
    const OperatingSystemInfo info;
    EXPECT_EQ(info.GetOSType(), c.type);
    EXPECT_STREQ(info.GetOSName(), c.name);
    EXPECT_EQ(info.IsNT(), c.nt);
    EXPECT_EQ(info.Is9x(), !c.nt);
    EXPECT_DOUBLE_EQ(info.GetVersionNumber(), c.version);
    EXPECT_EQ(info.GetVersionInfo().dwOSVersionInfoSize, 148u);
    EXPECT_EQ(SystemInformation::Instance().GetVersionWord() >> 16, info.GetPlatformId());
  }
}

TEST_F(OperatingSystemInfoTest, PlatformCodesFromTheVersionRecord) {
  struct Case {
    win::DWORD platform;
    win::DWORD major;
    win::DWORD minor;
    int type;
    const char* name;
  };
  const Case cases[] = {
      {1, 4, 0, 0, "Windows 95"},
      {1, 4, 10, 1, "Windows 98"},
      {1, 4, 90, 4, "Windows Millennium"},
      {1, 7, 3, 1, "Windows 98"},
      {2, 4, 0, 2, "Windows NT4"},
      {2, 5, 0, 3, "Windows 2000"},
      {2, 5, 1, 5, "Windows XP"},
      {2, 5, 2, 256, "Unsupported Platform"},
      {2, 6, 0, 256, "Unsupported Platform"},
      {0, 4, 0, 2, "Windows NT4"},
  };
  for (const Case& c : cases) {
    OperatingSystemInfo info;
    info.SetVersionInfo(Version(c.platform, c.major, c.minor));
    EXPECT_EQ(info.GetOSType(), c.type) << c.platform << " " << c.major << "." << c.minor;
    EXPECT_STREQ(info.GetOSName(), c.name);
  }
  EXPECT_STREQ(OperatingSystemInfo::UnsupportedPlatformName(), "Unsupported Platform");
}

std::vector<unsigned char> StoreObject(const OperatingSystemInfo& info) {
  mfc::CMemFile file;
  {
    mfc::CArchive archive(&file, mfc::CArchive::store);
    archive << &info;
  }
  const auto length = static_cast<std::size_t>(file.GetLength());
  win::BYTE* bytes = file.Detach();
  std::vector<unsigned char> result(bytes, bytes + length);
  std::free(bytes);
  return result;
}

TEST_F(OperatingSystemInfoTest, ArchiveFormIsTheClassThenTheRecord) {
  OperatingSystemInfo info;
  win::OSVERSIONINFOA record = Version(2, 5, 1);
  record.dwBuildNumber = 2600;
  std::strcpy(record.szCSDVersion, "Service Pack 2");
  info.SetVersionInfo(record);

  const std::vector<unsigned char> bytes = StoreObject(info);
  // New-class tag 0xFFFF, schema 1, name length 19, the name, then the 148 bytes.
  const std::string name = "OperatingSystemInfo";
  ASSERT_EQ(bytes.size(), 2 + 2 + 2 + name.size() + 148);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFF);
  EXPECT_EQ(bytes[2], 1);
  EXPECT_EQ(bytes[3], 0);
  EXPECT_EQ(bytes[4], name.size());
  EXPECT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 6 + name.size()), name);
  EXPECT_EQ(std::memcmp(bytes.data() + 6 + name.size(), &record, 148), 0);

  std::vector<unsigned char> copy = bytes;
  mfc::CMemFile file(copy.data(), static_cast<win::UINT>(copy.size()));
  mfc::CArchive archive(&file, mfc::CArchive::load);
  OperatingSystemInfo* loaded = nullptr;
  archive >> loaded;
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(*loaded == info);
  EXPECT_EQ(loaded->GetServicePack(), "Service Pack 2");
  EXPECT_EQ(loaded->GetBuildNumber(), 2600u);
  delete loaded;
}

TEST_F(OperatingSystemInfoTest, ATruncatedRecordIsRefused) {
  OperatingSystemInfo info;
  info.SetVersionInfo(Version(2, 5, 0));
  std::vector<unsigned char> bytes = StoreObject(info);
  bytes.resize(bytes.size() - 20);
  mfc::CMemFile file(bytes.data(), static_cast<win::UINT>(bytes.size()));
  mfc::CArchive archive(&file, mfc::CArchive::load);
  OperatingSystemInfo* loaded = nullptr;
  try {
    archive >> loaded;
    FAIL();
  } catch (const mfc::CArchiveException& e) {
    EXPECT_EQ(e.m_cause, mfc::CArchiveException::endOfFile);
  }
}

TEST_F(OperatingSystemInfoTest, AServicePackTextWithoutItsEndStaysInside) {
  OperatingSystemInfo info;
  win::OSVERSIONINFOA record = Version(2, 5, 1);
  std::memset(record.szCSDVersion, 'x', sizeof record.szCSDVersion);
  info.SetVersionInfo(record);
  EXPECT_EQ(info.GetServicePack(), std::string(128, 'x'));
}

}  // namespace
