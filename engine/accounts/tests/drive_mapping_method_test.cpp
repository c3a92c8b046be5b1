/*
 * Checks how source drives receive letters on the destination machine, first through the single
 * mapping methods and then through the whole map. Network drives try to keep their letter and
 * otherwise move to a free one. The letters that count as taken depend on the registry root passed
 * in, which is either the logged-on user's or that of another profile. The last test covers the
 * reader of a profile's remembered connections, which are stored below its Network key.
 */
#include "engine/accounts/drive_mapping_method.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/accounts/client_path_map.h"
#include "engine/accounts/personal_volume_access.h"
#include "engine/accounts/tests/sample_path_machines.h"
#include "platform/win/error.h"

namespace {

using path_map_testing::SetText;
using sample_volumes::AddDrive;

PathMappingPtr NetworkDrive(const std::string& root, const std::string& share) {
  PathMappingPtr mapping(new PathMapping(PathMapping::kDrive, 0));
  mapping->SetSourcePath(FilePath(root));
  mapping->SetSourceVolumeType(PathMapping::kRemoteVolume);
  mapping->SetNetworkPath(UNCPath(share));
  return mapping;
}

// Drives are added with id 0 but are found by the number of their source letter, counted from A as
// 1: F: is 6 and K: is 11.
std::string DestinationOf(PathMap& map, std::int32_t id) {
  return map.Find(id).GetMapping()->GetDestinationPath().GetString();
}

class DriveMappingMethodTest : public ::testing::Test {
 protected:
  // The computer name has to agree with the \\DEST-PC shares that the tests connect to.
  DriveMappingMethodTest() : machine_(path_map_testing::Traits("DEST-PC", "Bob")) {}

  // A remembered connection of the profile whose root key is `root`.
  static void Remember(win::HKEY root, char letter, const std::string& remote) {
    // Each connection is a key named after its letter below Network. It is written straight to the
    // registry, so no drive is connected.
    const std::string key = std::string("Network\\") + letter;
    SetText(root, key, "ProviderName", "Windows Network");
    SetText(root, key, "RemotePath", remote);
    SetText(root, key, "UserName", "Carl");
  }

  StatusPtr NewStatus() { return StatusPtr(new Status(0, 100)); }

  win::testing::TestMachine machine_;
  ShareableReferenceCounterPtr<ClientPathMap> map_{new ClientPathMap};
};

TEST_F(DriveMappingMethodTest, ANetworkDriveKeepsItsLetterOnTheSameShareWhateverTheCase) {
  sample_volumes::AddShare(machine_, "Data", "Data");
  // Drive 6 is F:. The share is connected in upper case and requested in lower case below.
  ASSERT_TRUE(VolumeAccess(6).Connect("\\\\DEST-PC\\DATA", nullptr, false));
  PathMappingPtr same = NetworkDrive("F:\\", "\\\\dest-pc\\data");
  VolumeAccess probe;
  VolumeAccess candidate;
  DirectMethod direct(probe, candidate, nullptr, nullptr);
  ASSERT_TRUE(direct.Map(*same));
  EXPECT_EQ(same->GetDestinationPath().GetString(), "F:\\");
  EXPECT_EQ(same->GetDestinationVolumeType(), PathMapping::kRemoteVolume);

  PathMappingPtr other = NetworkDrive("F:\\", "\\\\dest-pc\\other");
  // F: is taken by a different share, so the drive cannot keep its letter, and the indirect method
  // finds no other place for it either.
  EXPECT_FALSE(direct.Map(*other));
  IndirectMethod indirect(probe, candidate, nullptr, nullptr);
  EXPECT_FALSE(indirect.Map(*other));
}

TEST_F(DriveMappingMethodTest, TakenLettersGiveTheNextFreeOnesAfterTheLocalDrives) {
  // D:, F: and G: become fixed drives, so both network drives find their own letters taken, and
  // the first two free ones are E: and H:.
  AddDrive(machine_, 'D', machine::DriveType::kFixed, "TWO", "NTFS");
  AddDrive(machine_, 'F', machine::DriveType::kFixed, "SIX", "NTFS");
  AddDrive(machine_, 'G', machine::DriveType::kFixed, "SEVEN", "NTFS");
  map_->Add(NetworkDrive("F:\\", "\\\\OTHER\\one"));
  map_->Add(NetworkDrive("G:\\", "\\\\OTHER\\two"));
  PathMappingPtr removable(new PathMapping(PathMapping::kDrive, 0));
  removable->SetSourcePath(FilePath("Q:\\"));
  removable->SetSourceVolumeType(PathMapping::kRemovableVolume);
  map_->Add(removable);

  // Local drives never get a letter that has no volume of their kind.
  ASSERT_TRUE(map_->InitializeMachineDrives(NewStatus()));
  EXPECT_FALSE(removable->IsComplete());
  // The two network drives and the removable one are still open, because the machine pass handles
  // local drives only.
  EXPECT_EQ(map_->CountIncomplete(), 3);

  ASSERT_TRUE(map_->InitializeUserDrives(NewStatus(), win::HKEY_CURRENT_USER));
  // Letters are handed out in turn: F: receives E:, and G: skips the occupied F: and G: and
  // receives H:.
  EXPECT_EQ(DestinationOf(*map_, 6), "E:\\");
  EXPECT_EQ(DestinationOf(*map_, 7), "H:\\");
  EXPECT_EQ(map_->Find(6).GetMapping()->GetDestinationVolumeType(), PathMapping::kRemoteVolume);
  EXPECT_FALSE(removable->IsComplete());
}

TEST_F(DriveMappingMethodTest, AnotherProfileIsNotBlockedByTheLoggedOnUsersDrives) {
  sample_volumes::AddShare(machine_, "Data", "Data");
  ASSERT_TRUE(VolumeAccess(8).Connect("\\\\DEST-PC\\Data", nullptr, false));  // H:
  // An ordinary registry key plays the part of another profile's root, so no real hive has to be
  // loaded.
  win::HKEY profile = nullptr;
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Profile Hive", 0, nullptr, 0,
                                win::KEY_ALL_ACCESS, nullptr, &profile, nullptr),
            0);
  Remember(profile, 'K', "\\\\OTHER\\k");

  ShareableReferenceCounterPtr<ClientPathMap> logged_on(new ClientPathMap);
  logged_on->Add(NetworkDrive("H:\\", "\\\\OTHER\\x"));
  ASSERT_TRUE(logged_on->InitializeUserDrives(NewStatus(), win::HKEY_CURRENT_USER));
  // For the logged-on user H: is occupied by another share, so the drive moves to D:, the first
  // free letter.
  EXPECT_EQ(DestinationOf(*logged_on, 8), "D:\\");

  map_->Add(NetworkDrive("H:\\", "\\\\OTHER\\x"));
  map_->Add(NetworkDrive("K:\\", "\\\\other\\K"));
  map_->Add(NetworkDrive("L:\\", "\\\\OTHER\\l"));
  ASSERT_TRUE(map_->InitializeUserDrives(NewStatus(), profile));
  // The same drive keeps H: here, because the connection on that letter belongs to the logged-on
  // user and not to this profile.
  EXPECT_EQ(DestinationOf(*map_, 8), "H:\\");
  EXPECT_EQ(DestinationOf(*map_, 11), "K:\\");  // the profile's own connection
  EXPECT_EQ(DestinationOf(*map_, 12), "L:\\");
  win::RegCloseKey(profile);
}

TEST_F(DriveMappingMethodTest, APersonalVolumeSeesTheProfilesCompleteConnections) {
  win::HKEY profile = nullptr;
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Profile Hive", 0, nullptr, 0,
                                win::KEY_ALL_ACCESS, nullptr, &profile, nullptr),
            0);
  Remember(profile, 'E', "\\\\OTHER\\e");
  // The remote path is not a share name, which makes this connection incomplete.
  Remember(profile, 'G', "not a share");
  Remember(profile, 'K', "\\\\OTHER\\k");
  std::vector<int> drives;
  for (PersonalVolumeAccessIterator it(profile); it.IsValid(); it.Next())
    drives.push_back(it.Current().Drive());
  // The numbers are E: and K:. G: is passed over by the iterator although its key exists.
  EXPECT_EQ(drives, (std::vector<int>{5, 11}));

  PersonalVolumeAccess k("K:", profile);
  EXPECT_EQ(k.Type(), VolumeAccess::kRemote);
  // For a remembered connection the root is the share itself, since no drive letter is really
  // connected.
  EXPECT_EQ(k.Root(), "\\\\OTHER\\k");
  EXPECT_EQ(k.GetNetworkUser(), "Carl");
  PersonalVolumeAccess g("G:", profile);
  EXPECT_EQ(g.Type(), VolumeAccess::kUnknown);
  // Opening the bad entry directly reports invalid data, which tells it apart from a letter with
  // no entry at all.
  EXPECT_EQ(g.GetLastError().GetError(), win::ERROR_INVALID_DATA);

  ASSERT_TRUE(k.Forget());
  // A new object is created for the check, so the result comes from the registry and not from what
  // k read earlier.
  EXPECT_EQ(PersonalVolumeAccess("K:", profile).Type(), VolumeAccess::kUnknown);
  win::RegCloseKey(profile);
}

}  // namespace
