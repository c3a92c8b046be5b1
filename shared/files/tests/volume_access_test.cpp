#include "shared/files/volume_access.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/machine/drive_table.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/tests/test_machine.h"
#include "platform/win/wnet.h"
#include "shared/files/tests/sample_volumes.h"
#include "shared/files/volume_access_iterator.h"

namespace {

machine::MachineTraits SalesPc() {
  machine::MachineTraits traits;
  traits.computer = "SALESPC";
  traits.user = "Ann";
  return traits;
}

class VolumeAccessTest : public ::testing::Test {
 protected:
  VolumeAccessTest() : machine_(SalesPc()) {}

  void SetUp() override {
    using sample_volumes::AddDrive;
    AddDrive(machine_, 'A', machine::DriveType::kRemovable, "FLOPPY", "FAT12");
    AddDrive(machine_, 'D', machine::DriveType::kCdRom, "TOOLS_CD", "CDFS");
    AddDrive(machine_, 'E', machine::DriveType::kRemovable, "STICK", "FAT32");
    AddDrive(machine_, 'R', machine::DriveType::kRamDisk, "RAM", "FAT");
    sample_volumes::AddShare(machine_, "Team", "Shared");
  }

  win::testing::TestMachine machine_;
};

TEST_F(VolumeAccessTest, IteratorReportsEachDriveWithTypeAndLabel) {
  VolumeAccess network(16);  // P:
  ASSERT_TRUE(network.Connect("\\\\SALESPC\\Team", nullptr, false)) << network.GetLastError();

  std::map<char, std::pair<int, std::string>> seen;
  for (VolumeAccessIterator it; it.IsValid(); it.Next()) {
    VolumeAccess volume = it.Current();
    char letter = volume.GetDriveRoot()[0];
    seen[letter] = {volume.Type(), volume.GetLabel()};
    if (volume.Type() != VolumeAccess::kCdRom) {
      EXPECT_GT(volume.GetTotalSpace(), 0u) << letter;
    }
  }
  std::map<char, std::pair<int, std::string>> expected = {
      {'A', {VolumeAccess::kFloppy, "FLOPPY"}},  {'C', {VolumeAccess::kFixed, ""}},
      {'D', {VolumeAccess::kCdRom, "TOOLS_CD"}}, {'E', {VolumeAccess::kRemovable, "STICK"}},
      {'P', {VolumeAccess::kRemote, "Team"}},    {'R', {VolumeAccess::kRamDisk, "RAM"}},
      {'Z', {VolumeAccess::kFixed, ""}},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(VolumeAccess::FloppySize(1), 350);
  EXPECT_EQ(VolumeAccess::FloppySize(5), 0);

  EXPECT_EQ(network.GetUNCPath().GetString(), "\\\\SALESPC\\Team");
  EXPECT_EQ(network.GetNetworkUser(), "Ann");
  EXPECT_EQ(VolumeAccess("\\\\SALESPC\\Team\\a\\b").GetNetworkProvider(),
            "Microsoft Windows Network");
  ASSERT_TRUE(network.Disconnect(true, false));
  EXPECT_EQ(network.Type(), VolumeAccess::kUnknown);
  EXPECT_FALSE(network.Disconnect(true, false));
  EXPECT_EQ(network.GetLastError().GetError(), win::ERROR_NOT_CONNECTED);

  VolumeAccessIterator last = VolumeAccessIterator::LastDrive();
  EXPECT_EQ(last.Current().Drive(), 26);
  last.Previous();
  EXPECT_EQ(last.Current().Drive(), 18);
}

TEST_F(VolumeAccessTest, DriveNumbersFromTexts) {
  struct Case {
    const char* text;
    int drive;
    bool valid;
    const char* root;
  } cases[] = {
      {"\\\\server\\share\\dir\\file", 27, true, "\\\\server\\share"},
      {"q:\\x", 17, true, "Q:\\"},
      {"7:\\x", -1, false, ""},
      {"C", 3, true, "C:\\"},
  };
  for (const auto& c : cases) {
    VolumeAccess volume{std::string(c.text)};
    EXPECT_EQ(volume.Drive(), c.drive) << c.text;
    EXPECT_EQ(volume.IsValid(), c.valid) << c.text;
    EXPECT_EQ(volume.Root(), c.root) << c.text;
  }
  EXPECT_EQ(VolumeAccess(7).Type(), VolumeAccess::kUnknown);
  EXPECT_TRUE(VolumeAccess(0) == VolumeAccess::CurrentDrive());
  VolumeAccess stick(5);
  EXPECT_TRUE(stick.SetLabel("NEWNAME"));
  EXPECT_EQ(stick.GetLabel(), "NEWNAME");
}

}  // namespace
