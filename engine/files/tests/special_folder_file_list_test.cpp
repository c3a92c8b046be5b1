// The special-folder list chained behind the live machine's list on a machine named HOST: its
// pseudo entry beside the drives, and one entry per selected account profile below it.
#include "engine/files/special_folder_file_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/accounts/account_profile_manager.h"
#include "engine/accounts/path_map.h"
#include "engine/accounts/path_mapping.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_thread.h"
#include "engine/files/file_check_sum.h"
#include "engine/files/kyv_special_folder_file_list.h"
#include "engine/request/option_names.h"
#include "engine/storage/local_file_list.h"
#include "engine/storage/special_folders.h"
#include "engine/storage/tests/file_test_support.h"
#include "engine/testing/engine_machine_test.h"
#include "engine/testing/recording_log.h"
#include "platform/machine/drive_table.h"
#include "platform/win/registry.h"
#include "shared/crypto/check_sum.h"
#include "shared/paths/computer_name.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_value.h"

namespace {

using Object = AccountProfileObject;
using Entry = std::tuple<std::string, std::uint32_t, int, std::string, std::string, std::string>;

// Names the profile's folder after its mapping, as the engine's own list does with path maps.
class NamingFolderList : public SpecialFolderFileList {
 public:
  using SpecialFolderFileList::SpecialFolderFileList;
  // A mapping with id 1024 gives C:\Users\1024. An invalid iterator gives an empty text, which
  // leaves the entry without a folder path.
  std::string GetProfileFolderPath(const AccountProfileMap::Iterator& mapping) override {
    return mapping.IsValid() ? "C:\\Users\\" + std::to_string(mapping.GetMapping().GetId()) : "";
  }
  // The name joins the id and the folder's key, as in 1024?Personal.
  std::string GetProfileFolderName(const AccountProfileMap::Iterator& mapping) override {
    return mapping.IsValid() ? std::to_string(mapping.GetMapping().GetId()) + "?" + GetKey() : "";
  }
};

// Supplies a computer named HOST, a second drive and a profile manager, which tests fill through
// AddProfile before they load a list.
class SpecialFolderFileListTest : public engine_testing::EngineMachineTest {
 protected:
  void SetUp() override {
    EngineMachineTest::SetUp();
    resources_.emplace();
    ASSERT_TRUE(resources_->IsLoaded());
    // The computer's name decides how accounts are shown: those of HOST appear without a prefix,
    // those of another domain with it.
    RegistryKey name("HKLM\\SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName");
    ASSERT_TRUE(name.Create());
    ASSERT_TRUE(name.SetValue(RegistryValue("HOST", "ComputerName", win::REG_SZ)));
    ASSERT_EQ(GetComputerNameText(), "HOST");
    std::filesystem::create_directories(dir_ / "drive_d");
    // The link's target is relative to the dosdevices folder, so it leads to the drive_d folder
    // made just above.
    std::filesystem::create_directory_symlink("../drive_d", dir_ / "dosdevices" / "d:");
    machine::DriveRecord drive;
    drive.letter = 'D';
    drive.type = machine::DriveType::kFixed;
    drive.label = "DATA";
    machine::SetDriveRecord(dir_, drive);
  }

  // A profile below the local group, with its mapping when `id` is given.
  void AddProfile(const Object& profile, std::int32_t id, const AccountPath& account) {
    // The tree and the map belong to profiles_, so additions made here are seen by lists built on
    // it later.
    AccountProfileTreePtr tree = profiles_.GetAccountProfileTree(StatusPtr(), false);
    tree->AddToLocalGroup(profile);
    // An id of 0 stands for no mapping: the profile is in the tree but has no id to name a folder
    // with.
    if (id == 0)
      return;
    AccountProfileMapping mapping;
    mapping.SetId(id);
    // Both the SID and the account are recorded. A profile such as john has no SID, which leaves
    // the account to tie it to its mapping.
    mapping.SetSourceSID(profile.GetSID());
    mapping.SetSourceAccount(account);
    profiles_.GetAccountProfileMap(StatusPtr(), false)->Add(mapping);
  }

  // Reduces each entry to the fields under test, in list order, so one comparison covers both
  // contents and order.
  std::vector<Entry> Entries(const FileList& list) {
    std::vector<Entry> entries;
    for (const FileKYV& entry : list.GetEntries())
      entries.emplace_back(entry.GetName(), entry.GetFlags(), entry.GetType(), entry.GetTitle(),
                           entry.GetSpecialFolderName(), entry.GetSpecialFolderPath());
    return entries;
  }

  void TearDown() override {
    // Released before the base class takes down the machine on which the resources were loaded.
    resources_.reset();
    EngineMachineTest::TearDown();
  }

  // Optional because the resources can be loaded only once the base SetUp has prepared the
  // machine, not when the fixture is constructed.
  std::optional<EngineResources> resources_;
  // Declared before profiles_, which keeps a reference to it and must be destroyed first.
  ExecutorThread executor_{1001};
  AccountProfileManager profiles_{executor_};
};

TEST_F(SpecialFolderFileListTest, TheListedCatalogShowsThePseudoEntryBesideTheDrives) {
  auto live = std::make_unique<LocalFileList>();
  // The next list has to be attached before the chain is moved into the catalog, which then owns
  // it.
  live->SetNext(std::make_unique<SpecialFolderFileList>(&profiles_, 5));
  ShareableReferenceCounterPtr<FileCatalog> catalog(new FileCatalog(std::move(live), true));
  ASSERT_TRUE(catalog->Create(FileKYV("<root>")));

  std::vector<std::string> names;
  // Walks the top level only, where entries of both chained lists are merged.
  for (KYVConstIteratorPtr child = catalog->GetRootIterator()->GetChildren(); child->IsValid();
       child->Next())
    names.push_back(child->Get().GetName());
  // In catalog order the pseudo entry sorts first.
  EXPECT_EQ(names, (std::vector<std::string>{"\\\\SpecialFolder?Personal", "C:", "D:", "Z:"}));
  KYVConstIteratorPtr pseudo =
      catalog->Find(FilePath("\\\\SpecialFolder?Personal"), 0, false, false);
  ASSERT_TRUE(pseudo->IsValid());
  const auto& entry = static_cast<const FileKYV&>(pseudo->Get());
  EXPECT_EQ(entry.GetTitle(), "My Documents");
  EXPECT_EQ(entry.GetType(), FileKYV::kSpecialFolder);
  // The pseudo entry belongs to no profile and carries id 0 in its name.
  EXPECT_EQ(entry.GetSpecialFolderName(), "0?Personal");

  // Without selected profiles the pseudo folder is empty; below it nothing is listed, and any
  // other path is not this list's.
  SpecialFolderFileList list(&profiles_, 5);
  ListStatus status;
  // True means the path belongs to this list, even when nothing is found there; the name is
  // matched without regard to case.
  EXPECT_TRUE(list.Load(status, FilePath("\\\\specialfolder?PERSONAL")));
  EXPECT_TRUE(list.GetEntries().empty());
  EXPECT_TRUE(list.Load(status, FilePath("\\\\SpecialFolder?Personal\\james")));
  EXPECT_TRUE(list.GetEntries().empty());
  EXPECT_FALSE(list.Load(status, FilePath("C:\\Data")));
  EXPECT_FALSE(list.Load(status, FilePath("\\\\SpecialFolder?My Music")));
  // Refusing a path is not an error, so the status stays clear and another list can be asked.
  EXPECT_EQ(status.GetErrorCode(), 0u);
}

TEST_F(SpecialFolderFileListTest, ProfileFoldersAreNamedAndTitledAfterTheirAccounts) {
  // The profiles are added out of order and differ in one respect each: home domain, foreign
  // domain, unselected, orphaned and unmapped. The unselected ann must not appear in either pass.
  AddProfile(Object("james", "HOST", "S-1-5-21-1-2-3-1001", Object::Profile, Object::Selected),
             1024, AccountPath("HOST", "james"));
  AddProfile(Object("john", "CORP", "", Object::Profile, Object::Selected), 1025,
             AccountPath("CORP", "john"));
  AddProfile(Object("ann", "HOST", "S-1-5-21-1-2-3-1002", Object::Profile, Object::Unselected),
             1026, AccountPath("HOST", "ann"));
  AddProfile(Object("cyd", "HOST", "S-1-5-21-1-2-3-1003", Object::OrphanProfile, Object::Selected),
             1027, AccountPath("HOST", "cyd"));
  // A profile without a mapping still gets its entry, without a folder.
  AddProfile(Object("Bess", "", "S-1-5-21-1-2-3-1004", Object::Profile, Object::Selected), 0, {});
  profiles_.GetAccountProfileTree(StatusPtr(), false)
      ->AddToSpecialGroup(Object(Object::Administrator, Object::Profile, Object::Selected));
  AccountProfileMapping administrator;
  // This mapping has neither SID nor account, so the administrator's profile can be matched by its
  // fixed id alone.
  administrator.SetId(AccountProfileMapping::kAdministratorId);
  profiles_.GetAccountProfileMap(StatusPtr(), false)->Add(administrator);

  // Entries are ordered by account name, not by entry name: CORP_john stands after james. The
  // administrator, from the special group, follows the local ones. Names ending in s take a bare
  // apostrophe, and a foreign domain is joined with an underscore in the name but a backslash in
  // the title.
  const std::vector<Entry> without_orphans = {
      {"Bess", 0x20 | FileKYV::kHasTitle, 9, "Bess' Documents", "", ""},
      {"james",
       0x20 | FileKYV::kHasTitle | FileKYV::kHasSpecialFolderName | FileKYV::kHasSpecialFolderPath,
       9, "james' Documents", "1024?Personal", "C:\\Users\\1024"},
      {"CORP_john",
       0x20 | FileKYV::kHasTitle | FileKYV::kHasSpecialFolderName | FileKYV::kHasSpecialFolderPath,
       9, "CORP\\john's Documents", "1025?Personal", "C:\\Users\\1025"},
      {"Administrator",
       0x20 | FileKYV::kHasTitle | FileKYV::kHasSpecialFolderName | FileKYV::kHasSpecialFolderPath,
       9, "Administrator's Documents", "1?Personal", "C:\\Users\\1"},
  };
  // An orphan differs from an ordinary profile by the extra 0x4000 in its flags.
  const Entry orphan = {
      "cyd",
      0x4020 | FileKYV::kHasTitle | FileKYV::kHasSpecialFolderName | FileKYV::kHasSpecialFolderPath,
      9,
      "cyd's Documents",
      "1027?Personal",
      "C:\\Users\\1027"};
  for (bool use_orphans : {false, true}) {
    // The option is set before the list is loaded, and each pass uses a new list.
    ASSERT_TRUE(OptionsManager::GetInstance()->SetBoolOption(
        option_names::kUseOrphanAccountProfiles, use_orphans, true));
    NamingFolderList list(&profiles_, 5);
    ListStatus status;
    ASSERT_TRUE(list.Load(status, FilePath("\\\\SpecialFolder?Personal")));
    std::vector<Entry> expected = without_orphans;
    // By name cyd falls between Bess and james, at index 1.
    if (use_orphans)
      expected.insert(expected.begin() + 1, orphan);
    EXPECT_EQ(Entries(list), expected) << use_orphans;
  }
}

TEST_F(SpecialFolderFileListTest, EngineListNamesProfileFoldersFromTheirPathMaps) {
  AddProfile(Object("james", "HOST", "S-1-5-21-1-2-3-1001", Object::Profile, Object::Selected), 3,
             AccountPath("HOST", "james"));
  AddProfile(Object("ann", "HOST", "S-1-5-21-1-2-3-1002", Object::Profile, Object::Selected), 4,
             AccountPath("HOST", "ann"));
  AccountProfileMapPtr map = profiles_.GetAccountProfileMap(StatusPtr(), false);
  // james's path map knows his documents folder; ann's has only another shell folder.
  auto folders = [](int csidl, const std::string& path) {
    // Builds a path map with a single shell folder, whose mapping id is the base plus the folder's
    // number.
    PathMapPtr paths(new PathMap());
    PathMappingPtr folder(
        new PathMapping(PathMapping::kFolder, PathMapping::kShellFolderIdBase + csidl));
    folder->SetSourcePath(FilePath(path));
    paths->Add(folder);
    return paths;
  };
  // The mapping is changed in place, so the list finds the path map through profiles_.
  map->FindById(3).GetMapping().SetPathMap(
      folders(5, "C:\\Documents and Settings\\james\\My Documents"));
  // Folder 13 is not the 5 this list looks for, so ann's entry gets a name but no path.
  map->FindById(4).GetMapping().SetPathMap(
      folders(13, "C:\\Documents and Settings\\ann\\My Music"));

  RecordingLog debug;
  // Set before the load, since the selections are logged while the entries are being built.
  ExecutorLogs::SetLog(ExecutorLogs::kDebugLog, &debug);
  KYVSpecialFolderFileList list(&executor_, &profiles_, 5);
  ListStatus status;
  ASSERT_TRUE(list.Load(status, FilePath("\\\\SpecialFolder?Personal")));
  // The log is a local object, so it is detached before it goes out of scope.
  ExecutorLogs::SetLog(ExecutorLogs::kDebugLog, nullptr);
  const std::uint32_t named =
      0x20 | FileKYV::kHasTitle | FileKYV::kHasSpecialFolderName | FileKYV::kHasSpecialFolderPath;
  EXPECT_EQ(Entries(list), (std::vector<Entry>{
                               {"ann", 0x20 | FileKYV::kHasTitle | FileKYV::kHasSpecialFolderName,
                                9, "ann's Documents", "4?Personal", ""},
                               {"james", named, 9, "james' Documents", "3?Personal",
                                "C:\\Documents and Settings\\james\\My Documents"},
                           }));
  // Each lookup selects the profile on the executor.
  const std::vector<std::string> lines = debug.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Selecting account profile: \"HOST\\james\""),
            lines.end());

  // Without a mapping there is no profile to select, and both lookups give an empty text.
  EXPECT_EQ(list.GetProfileFolderName(AccountProfileMap::Iterator()), "");
  EXPECT_EQ(list.GetProfileFolderPath(AccountProfileMap::Iterator()), "");
  std::unique_ptr<FileList> clone;
  // The clone must carry over the profiles and the folder number, or it could not build this name.
  ASSERT_TRUE(list.Clone(clone));
  EXPECT_EQ(static_cast<KYVSpecialFolderFileList&>(*clone).GetProfileFolderName(map->FindById(3)),
            "3?Personal");
}

TEST_F(SpecialFolderFileListTest, ShellFoldersAndFileCheckSums) {
  RegistryKey folders(
      "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
  ASSERT_TRUE(folders.Create());
  ASSERT_TRUE(folders.SetValue(RegistryValue("C:\\My Documents", "Personal", win::REG_SZ)));
  // A folder counts as defined when the key holds a value of its name; nothing was written for My
  // Music.
  EXPECT_TRUE(IsShellFolderDefined("Personal"));
  EXPECT_FALSE(IsShellFolderDefined("My Music"));

  const std::string text = "seven bytes and a tail";
  // The stream is a temporary, closed at the end of the statement, so the bytes are on disk before
  // they are summed.
  std::ofstream(dir_ / "drive_c" / "sum.txt", std::ios::binary) << text;
  // The starting 7 shows what the function does with its argument: success replaces it with a sum
  // begun at 0, and failure leaves it alone.
  std::uint32_t sum = 7;
  ASSERT_TRUE(ComputeFileCheckSum("C:\\sum.txt", sum));
  EXPECT_EQ(sum, CheckSum::Compute(text.data(), text.size(), 0));
  sum = 7;
  EXPECT_FALSE(ComputeFileCheckSum("C:\\missing.txt", sum));
  EXPECT_EQ(sum, 7u);
}

}  // namespace
