// The live machine's file list and the drive titles, on a sample machine with a floppy, a CD-ROM,
// a stick and a network drive.
#include "engine/storage/local_file_list.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/storage/file_titles.h"
#include "engine/storage/tests/file_test_support.h"
#include "platform/win/tests/test_machine.h"
#include "shared/files/tests/sample_volumes.h"
#include "shared/files/tests/version_file.h"
#include "shared/files/volume_access.h"
#include "shared/paths/unc_path.h"

namespace {

// The computer name matters: SetUp connects G: to a share of this same machine through it, and the
// title of G: shows it as 'Server'.
machine::MachineTraits Server() {
  machine::MachineTraits traits;
  traits.computer = "SERVER";
  traits.user = "Ann";
  return traits;
}

// Gives each test a fresh sample machine with the engine's texts loaded. C: and Z: are not added
// here yet appear in the drive listing, so they come with the machine itself.
class LocalFileListTest : public ::testing::Test {
 protected:
  LocalFileListTest() : machine_(Server()) {}

  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no title is compared without
    // the resource library.
    ASSERT_TRUE(resources_.IsLoaded());
    using sample_volumes::AddDrive;
    AddDrive(machine_, 'A', machine::DriveType::kRemovable, "FLOPPY", "FAT12");
    AddDrive(machine_, 'D', machine::DriveType::kCdRom, "TOOLS_CD", "CDFS");
    AddDrive(machine_, 'E', machine::DriveType::kRemovable, "STICK", "FAT32");
    sample_volumes::AddShare(machine_, "DATA", "Data");
    // Drives are counted from 1 for A:, and the share has to exist before it is connected.
    VolumeAccess network(7);  // G:
    ASSERT_TRUE(network.Connect("\\\\SERVER\\DATA", nullptr, false)) << network.GetLastError();
  }

  // The pointers refer to the list's own entries. They hold only until the list is loaded again or
  // destroyed, so a new map is needed after each Load.
  std::map<std::string, const FileKYV*> ByName(const FileList& list) {
    std::map<std::string, const FileKYV*> entries;
    for (const FileKYV& entry : list.GetEntries())
      entries[entry.GetName()] = &entry;
    return entries;
  }

  // Declared before resources_, so the machine is there when the engine's library is loaded from
  // Z: and still there when it is freed.
  win::testing::TestMachine machine_;
  EngineResources resources_;
};

// E: is titled with a general text and not with its label STICK, while the label TOOLS_CD is
// recased to Tools_Cd. H: was never added: it has no type, and its empty name leaves only the
// space before the bracket.
TEST_F(LocalFileListTest, DriveTitlesAndTypes) {
  struct Case {
    int drive;
    int type;
    const char* title;
  } cases[] = {
      {1, FileKYV::kFloppyDrive, "Floppy (A:)"},
      {3, FileKYV::kFixedDrive, " (C:)"},
      {4, FileKYV::kCdRomDrive, "Tools_Cd (D:)"},
      {5, FileKYV::kRemovableDrive, "Removable Disk (E:)"},
      {7, FileKYV::kNetworkDrive, "Data on 'Server' (G:)"},
      {8, FileKYV::kNoType, " (H:)"},
  };
  for (const Case& c : cases) {
    VolumeAccess volume(c.drive);
    EXPECT_EQ(GetVolumeType(volume), c.type) << c.drive;
    EXPECT_EQ(GetVolumeTitle(volume), c.title) << c.drive;
  }
  // G:\Data names no server or share, so just the drive in brackets is left, without a space
  // before it.
  EXPECT_EQ(GetNetworkDriveTitle("G:\\", UNCPath("G:\\Data")), "(G:)");
  // Names are filled in one pass: a share named like a field stays as it is.
  EXPECT_EQ(GetNetworkDriveTitle("K:\\", UNCPath("\\\\HOST\\%DRIVE%")), "%Drive% on 'Host' (K:)");
}

TEST_F(LocalFileListTest, TopLevelListsTheDrives) {
  LocalFileList list;
  ExclusionListPtr exclusions(new ExclusionList);
  // An excluded drive is still listed and only marked: D: has the flags 0x10030, the others
  // 0x10020.
  exclusions->Add("D:\\");
  list.SetExclusions(exclusions);
  ListStatus status;
  // An empty path asks for the drives instead of a folder.
  ASSERT_TRUE(list.Load(status, FilePath()));
  std::vector<std::tuple<std::string, int, std::string, std::uint32_t>> drives;
  for (const FileKYV& entry : list.GetEntries())
    drives.emplace_back(entry.GetName(), entry.GetType(), entry.GetTitle(), entry.GetFlags());
  std::vector<std::tuple<std::string, int, std::string, std::uint32_t>> expected = {
      {"A:", FileKYV::kFloppyDrive, "Floppy (A:)", 0x10020},
      {"C:", FileKYV::kFixedDrive, " (C:)", 0x10020},
      {"D:", FileKYV::kCdRomDrive, "Tools_Cd (D:)", 0x10030},
      {"E:", FileKYV::kRemovableDrive, "Removable Disk (E:)", 0x10020},
      {"G:", FileKYV::kNetworkDrive, "Data on 'Server' (G:)", 0x10020},
      {"Z:", FileKYV::kFixedDrive, " (Z:)", 0x10020},
  };
  // The vectors are compared in order, so the drives must also come sorted by letter.
  EXPECT_EQ(drives, expected);
}

TEST_F(LocalFileListTest, FolderListings) {
  std::filesystem::create_directories(machine_.c() / "Empty");
  machine_.WriteFile(machine_.c() / "Tools" / "setup.exe",
                     version_file::VersionFile(0x00020001, 7));
  machine_.WriteFile(machine_.c() / "Tools" / "notes.txt", "plain text");
  machine_.WriteFile(machine_.c() / "Tools" / "plain.dll", "no version here");
  std::filesystem::create_directories(machine_.c() / "Tools" / "Sub");

  LocalFileList list;
  ListStatus empty_status;
  // An empty folder is a success without entries, unlike the missing folders below, which fail
  // with an error code.
  EXPECT_TRUE(list.Load(empty_status, FilePath("C:\\Empty")));
  EXPECT_TRUE(list.GetEntries().empty());

  for (const char* missing : {"C:\\Missing", "C:\\Missing\\Deeper"}) {
    ListStatus status;
    EXPECT_FALSE(list.Load(status, FilePath(missing))) << missing;
    // Windows has two codes for this, 2 for a file and 3 for a path not found; either one is
    // accepted.
    EXPECT_TRUE(status.GetErrorCode() == 2 || status.GetErrorCode() == 3)
        << missing << ": " << status.GetErrorCode();
  }

  ListStatus status;
  ASSERT_TRUE(list.Load(status, FilePath("C:\\Tools")));
  auto entries = ByName(list);
  ASSERT_EQ(entries.size(), 4u);
  const FileKYV& setup = *entries.at("setup.exe");
  // The mask drops the top byte, which announces location, times, size and counter. What is left
  // shows 0x40000 for the file with version information and 0x01 for files but not for the folder.
  EXPECT_EQ(setup.GetFlags() & 0x00FFFFFF, 0x40021u);
  // The first argument of VersionFile is the high half, 0x00020001, and the 7 is the low half.
  EXPECT_EQ(setup.GetVersion(), 0x0002000100000007u);
  EXPECT_EQ(entries.at("plain.dll")->GetFlags() & 0x00FFFFFF, 0x21u);
  EXPECT_EQ(entries.at("notes.txt")->GetSize(), 10u);
  EXPECT_EQ(entries.at("notes.txt")->GetFlags() & 0x00FFFFFF, 0x21u);
  const FileKYV& sub = *entries.at("Sub");
  EXPECT_EQ(sub.GetFlags() & 0x00FFFFFF, 0x20u);
  EXPECT_EQ(sub.GetType(), FileKYV::kFolder);

  // A cancelled status stops the listing.
  ListStatus cancelled;
  cancelled.GetStatus()->SetCancelled(true);
  EXPECT_FALSE(list.Load(cancelled, FilePath("C:\\Tools")));
  // The failed load also drops the four entries of the load before it, so the references taken
  // from them above can no longer be used.
  EXPECT_TRUE(list.GetEntries().empty());
}

TEST_F(LocalFileListTest, EntriesBelowAnExcludedFolderAreMarked) {
  machine_.WriteFile(machine_.c() / "Temp" / "a.txt", "a");
  machine_.WriteFile(machine_.c() / "Temp" / "Deep" / "b.txt", "b");
  machine_.WriteFile(machine_.c() / "Tempest" / "c.txt", "c");
  auto list = std::make_unique<LocalFileList>();
  ExclusionListPtr exclusions(new ExclusionList);
  // The path matches in any case but by whole folder names: it covers Temp and what lies below it,
  // not Tempest, which merely begins with the same letters.
  exclusions->Add("C:\\TEMP");
  list->SetExclusions(exclusions);
  std::unique_ptr<FileList> clone;
  // Exclusions are set before cloning, and the loads below run on the clone. Both lists point to
  // one exclusion list, not to copies.
  ASSERT_TRUE(list->Clone(clone));
  EXPECT_EQ(clone->GetExclusions().get(), exclusions.get());

  struct Case {
    const char* folder;
    const char* name;
    bool excluded;
  } cases[] = {
      {"C:\\Temp", "a.txt", true},     {"C:\\Temp\\Deep", "b.txt", true},
      {"C:\\Tempest", "c.txt", false}, {"C:", "Temp", true},
      {"C:", "Tempest", false},
  };
  for (const Case& c : cases) {
    ListStatus status;
    ASSERT_TRUE(clone->Load(status, FilePath(c.folder))) << c.folder;
    auto entries = ByName(*clone);
    ASSERT_TRUE(entries.count(c.name)) << c.folder << "\\" << c.name;
    EXPECT_EQ(entries.at(c.name)->HasFlags(KYV::kExcluded), c.excluded) << c.name;
  }
}

TEST_F(LocalFileListTest, ListedCatalogReadsTheMachine) {
  machine_.WriteFile(machine_.c() / "Projects" / "Plan" / "budget.xls", "1234567");
  // The catalog takes over the list, and held takes over the catalog. The plain pointer stays
  // usable because held lives until the end of the test.
  FileCatalog* catalog = new FileCatalog(std::make_unique<LocalFileList>(), true);
  ShareableReferenceCounterPtr<FileCatalog> held(catalog);
  catalog->Create(FileKYV("<root>", KYV::kHasLocation | KYV::kHasSize | KYV::kHasTimes));

  KYVConstIteratorPtr root = catalog->GetRootIterator();
  std::vector<std::string> drives;
  for (KYVConstIteratorPtr drive = root->GetChildren(); drive->IsValid(); drive->Next())
    drives.push_back(drive->Get().GetName());
  EXPECT_EQ(drives, (std::vector<std::string>{"A:", "C:", "D:", "E:", "G:", "Z:"}));

  // The path differs in case and ends in a backslash, yet the file is found. GetPath answers with
  // the names as they are on the machine.
  KYVConstIteratorPtr budget =
      catalog->FindValue(FilePath("C:\\PROJECTS\\plan\\"), "Budget.xls", true, false);
  ASSERT_TRUE(budget->IsValid());
  EXPECT_EQ(budget->Get().GetSize(), 7u);
  EXPECT_EQ(budget->GetPath().GetString(), "C:\\Projects\\Plan\\budget.xls");
  // A missing file gives an iterator that is not valid rather than a null pointer, so IsValid can
  // be called on the result directly.
  EXPECT_FALSE(
      catalog->FindValue(FilePath("C:\\Projects\\Plan"), "gone.xls", true, false)->IsValid());

  // The status a storage gives the list stops its listings once cancelled.
  auto list = std::make_unique<LocalFileList>();
  // The list is moved into the catalog below, so this pointer is how the test can still cancel it.
  StatusPtr storage_status(new Status(0, 100));
  list->SetStatus(storage_status);
  ShareableReferenceCounterPtr<FileCatalog> stopped(new FileCatalog(std::move(list), true));
  stopped->Create(FileKYV("<root>", 0));
  // Cancelled after Create but before any children are asked for. The machine has six drives, so a
  // count of 0 means that the listing was stopped.
  storage_status->SetCancelled(true);
  EXPECT_EQ(stopped->GetRootIterator()->GetChildCount(), 0);
}

}  // namespace
