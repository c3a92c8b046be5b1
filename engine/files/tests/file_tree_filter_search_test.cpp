// The filter search over a live machine's catalog, catalogs built by hand and catalogs that list
// their folders from a scripted list.
#include "engine/files/file_tree_filter_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/accounts/path_map.h"
#include "engine/files/document_type_list.h"
#include "engine/files/file_tree_filter_search_call_back.h"
#include "engine/settings/settings_tree.h"
#include "engine/storage/local_file_list.h"
#include "engine/storage/tests/file_test_support.h"
#include "engine/testing/recording_log.h"
#include "platform/win/error.h"
#include "platform/win/sync.h"
#include "platform/win/tests/test_machine.h"
#include "platform/win/tests/wine_prefix_layout.h"
#include "platform/win/waitable.h"
#include "shared/files/tests/sample_volumes.h"
#include "shared/files/volume_access.h"

namespace {

using Found = std::vector<std::pair<std::string, std::string>>;

struct FilterFields {
  const char* match;
  const char* look_in = "";
  bool subfolders = true;
  bool exclusive = false;
  bool parent_of = false;
};

FileTreeFilterPtr MakeFilter(const FilterFields& fields) {
  FileTreeFilterPtr filter(new FileTreeFilter);
  filter->SetMatch(fields.match);
  filter->SetLookIn(FilePath(fields.look_in));
  filter->SetIncludeSubfolders(fields.subfolders);
  filter->SetExclusive(fields.exclusive);
  filter->SetUseParentFolder(fields.parent_of);
  return filter;
}

FileTreeFilterList MakeFilters(std::initializer_list<FilterFields> all) {
  FileTreeFilterList filters;
  for (const FilterFields& fields : all)
    filters.AddUnique(MakeFilter(fields));
  return filters;
}

// Keeps what was found as (folder, name), and cancels the status at the found entry it is
// told to.
class RecordingCallBack : public FileTreeFilterSearchCallBack {
 public:
  void OnFileFound(const std::string& folder, const FileKYV& record) override {
    found_.emplace_back(folder, record.GetName());
    if (cancel_at_ == found_.size())
      status_->SetCancelled(true);
  }
  void CancelAt(std::size_t count, const StatusPtr& status) {
    cancel_at_ = count;
    status_ = status;
  }
  void Clear() { found_.clear(); }
  Found Sorted() const {
    Found found = found_;
    std::sort(found.begin(), found.end());
    return found;
  }
  const Found& found() const { return found_; }

 private:
  Found found_;
  std::size_t cancel_at_ = 0;
  StatusPtr status_;
};

Found Sorted(Found found) {
  std::sort(found.begin(), found.end());
  return found;
}

class SearchTestBase : public ::testing::Test {
 protected:
  // Runs a search to its end.
  void Search(const KYVCatalogPtr& catalog,
              const FileTreeFilterList& filters,
              bool mark,
              const StatusPtr& status = StatusPtr(new Status(0, 100))) {
    win::HANDLE event = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
    NetworkCommand done(event);
    FileTreeFilterSearch search(nullptr, nullptr, nullptr, &log_);
    ASSERT_TRUE(search.Start(catalog, filters, &found_, status, done, mark));
    EXPECT_TRUE(done.Wait());
    win::CloseHandle(event);
    EXPECT_TRUE(status->IsFinished());
  }

  // The groups of the log, each as its filters' descriptions.
  std::vector<std::vector<std::string>> LoggedGroups() const {
    std::vector<std::vector<std::string>> groups;
    bool in_group = false;
    for (const std::string& line : log_.lines()) {
      if (line.find("begin group") != std::string::npos) {
        groups.emplace_back();
        in_group = true;
      } else if (line.find("end group") != std::string::npos) {
        in_group = false;
      } else if (in_group) {
        groups.back().push_back(line.substr(line.find_first_not_of(' ')));
      }
    }
    return groups;
  }

  static std::string Description(const FilterFields& fields) {
    FileTreeFilterPtr filter = MakeFilter(fields);
    filter->Prepare(nullptr, nullptr, nullptr);
    return filter->GetDescription();
  }

  RecordingLog log_;
  RecordingCallBack found_;
};

// The live catalog of a machine with the fixed drives C: and D:, the removable drives E: and Z:
// (Z: is the host's root) and the network drive G:.
class LiveMachineSearchTest : public SearchTestBase {
 protected:
  static machine::MachineTraits Server() {
    machine::MachineTraits traits;
    traits.computer = "SERVER";
    traits.user = "Ann";
    return traits;
  }

  LiveMachineSearchTest() : machine_(Server()) {}

  void SetUp() override {
    ASSERT_TRUE(resources_.IsLoaded());
    using sample_volumes::AddDrive;
    AddDrive(machine_, 'D', machine::DriveType::kFixed, "DATA", "NTFS");
    AddDrive(machine_, 'E', machine::DriveType::kRemovable, "STICK", "FAT32");
    machine::DriveRecord host;
    host.letter = 'Z';
    host.type = machine::DriveType::kRemovable;
    machine::SetDriveRecord(machine_.root(), host);
    sample_volumes::AddShare(machine_, "SHARED", "Shared");
    VolumeAccess network(7);  // G:
    ASSERT_TRUE(network.Connect("\\\\SERVER\\SHARED", nullptr, false)) << network.GetLastError();
    for (const char* file : {"drive_c/top.vrn", "drive_c/Data/deep.vrn", "drive_c/Data/other.txt",
                             "drive_D/d.vrn", "drive_E/stick.vrn", "drive_c/Shared/shared.vrn"})
      machine_.WriteFile(machine_.root() / file, "x");
    catalog_ = FileCatalogPtr(new FileCatalog(std::make_unique<LocalFileList>(), true));
    catalog_->Create(FileKYV("<root>", KYV::kHasSize | KYV::kHasTimes));
  }

  using FileCatalogPtr = ShareableReferenceCounterPtr<FileCatalog>;
  win::testing::TestMachine machine_;
  EngineResources resources_;
  FileCatalogPtr catalog_;
};

TEST_F(LiveMachineSearchTest, FilterWithoutLookInSearchesEachFixedDrive) {
  log_.SetEnabled(true);
  Search(catalog_, MakeFilters({{"*.vrn"}}), false);
  // C:\Shared\shared.vrn is found on C:, not again through the network drive.
  EXPECT_EQ(found_.Sorted(), Sorted({{"C:\\", "top.vrn"},
                                     {"C:\\Data", "deep.vrn"},
                                     {"C:\\Shared", "shared.vrn"},
                                     {"D:\\", "d.vrn"}}));
  EXPECT_EQ(LoggedGroups(),
            (std::vector<std::vector<std::string>>{{Description({"*.vrn", "C:\\"})},
                                                   {Description({"*.vrn", "D:\\"})}}));
}

TEST_F(LiveMachineSearchTest, ListedWalkReadsTheDiskAndMarksOnlyInMarkMode) {
  // Finding C:\Data lists C: into the catalog; the walk itself lists Data from the disk.
  Search(catalog_, MakeFilters({{"*.vrn", "C:\\Data"}, {"*.vrn", "C:\\Missing\\Deeper"}}), false);
  EXPECT_EQ(found_.found(), (Found{{"C:\\Data", "deep.vrn"}}));
  EXPECT_FALSE(catalog_->Find(FilePath("C:\\Data\\deep.vrn"), 1, false, false)->IsValid());
  // Looking a missing folder up makes nothing.
  EXPECT_FALSE(catalog_->Find(FilePath("C:\\Missing"), 0, false, false)->IsValid());

  Search(catalog_, MakeFilters({{"*.vrn", "C:\\Data"}}), true);
  KYVConstIteratorPtr marked = catalog_->Find(FilePath("C:\\Data\\deep.vrn"), 1, false, false);
  ASSERT_TRUE(marked->IsValid());
  EXPECT_TRUE(marked->Get().HasFlags(KYV::kSelected));
  KYVConstIteratorPtr other = catalog_->Find(FilePath("C:\\Data\\other.txt"), 1, false, false);
  EXPECT_FALSE(other->IsValid() && other->Get().HasFlags(KYV::kSelected));
}

// The live catalog of a prefix as wineboot lays it out: the user's Documents and Desktop are
// links to the home folder beside the prefix, z: leads to the host's "/" without a record.
class WinePrefixSearchTest : public SearchTestBase {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources_.IsLoaded());
    const std::filesystem::path c = prefix_.root() / "drive_c";
    for (const auto& file :
         {c / "users" / "wineuser" / "AppData" / "Roaming" / "app.vrn",
          c / "users" / "Public" / "Documents" / "public.vrn", prefix_.home() / "home.vrn",
          prefix_.home() / "Projects" / "plan.vrn"}) {
      std::filesystem::create_directories(file.parent_path());
      std::ofstream(file) << "x";
    }
    // A link in the home folder back to the home folder: a walk through it would never end.
    std::filesystem::create_directory_symlink(prefix_.home(), prefix_.home() / "Projects" / "up");
    catalog_ = FileCatalogPtr(new FileCatalog(std::make_unique<LocalFileList>(), true));
    catalog_->Create(FileKYV("<root>", KYV::kHasSize | KYV::kHasTimes));
  }

  using FileCatalogPtr = ShareableReferenceCounterPtr<FileCatalog>;
  win::testing::WinePrefixLayout prefix_{"wineuser"};
  EngineResources resources_;
  FileCatalogPtr catalog_;
};

TEST_F(WinePrefixSearchTest, AllLocalDrivesMeanTheDriveOfThePrefixWithoutItsLinks) {
  log_.SetEnabled(true);
  Search(catalog_, MakeFilters({{"*.vrn"}}), false);
  // The home folder the six links lead to is the user's: searched once, as their Documents, and
  // never through a link back into it. The host's "/" behind Z: is not searched.
  EXPECT_EQ(found_.Sorted(), Sorted({{"C:\\users\\Public\\Documents", "public.vrn"},
                                     {"C:\\users\\wineuser\\AppData\\Roaming", "app.vrn"},
                                     {"C:\\users\\wineuser\\Documents", "home.vrn"},
                                     {"C:\\users\\wineuser\\Documents\\Projects", "plan.vrn"}}));
  EXPECT_EQ(LoggedGroups(),
            (std::vector<std::vector<std::string>>{{Description({"*.vrn", "C:\\"})}}));
}

// As wineboot links them when the home folder has a Documents folder: Desktop to the home folder,
// Documents to the folder inside it. The letter is the user's document once, not also the
// desktop's.
TEST_F(WinePrefixSearchTest, AFolderTwoShellFoldersReachIsSearchedOnce) {
  const std::filesystem::path documents = prefix_.profile() / "Documents";
  std::filesystem::remove(documents);
  std::filesystem::create_directories(prefix_.home() / "Documents");
  std::ofstream(prefix_.home() / "Documents" / "letter.vrn") << "x";
  std::filesystem::create_directory_symlink(prefix_.home() / "Documents", documents);
  Search(catalog_, MakeFilters({{"*.vrn", "C:\\users"}}), false);
  EXPECT_EQ(found_.Sorted(), Sorted({{"C:\\users\\Public\\Documents", "public.vrn"},
                                     {"C:\\users\\wineuser\\AppData\\Roaming", "app.vrn"},
                                     {"C:\\users\\wineuser\\Desktop", "home.vrn"},
                                     {"C:\\users\\wineuser\\Desktop\\Projects", "plan.vrn"},
                                     {"C:\\users\\wineuser\\Documents", "letter.vrn"}}));
}

TEST_F(WinePrefixSearchTest, TheUsersLinkedDocumentsAreSearchedWhenLookedInOnce) {
  Search(catalog_, MakeFilters({{"*.vrn", "C:\\users\\wineuser\\Documents"}}), false);
  EXPECT_EQ(found_.Sorted(), Sorted({{"C:\\users\\wineuser\\Documents", "home.vrn"},
                                     {"C:\\users\\wineuser\\Documents\\Projects", "plan.vrn"}}));
}

// A catalog built by hand: no list, so folders are walked as the catalog holds them.
//   C: (fixed)  top.doc, Data\ {a.doc, b.txt, old.doc (excluded), Sub\ {c.doc}}
//   D: (fixed)  d.doc      E: (removable) e.doc
class CatalogSearchTest : public SearchTestBase {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources_.IsLoaded());
    catalog_ = MakeFileCatalog();
    const std::pair<const char*, int> drives[] = {{"C:", FileKYV::kFixedDrive},
                                                  {"D:", FileKYV::kFixedDrive},
                                                  {"E:", FileKYV::kRemovableDrive}};
    for (const auto& [name, type] : drives)
      catalog_->Change(FilePath(""), FileKYV(name, KYV::kPresent, type, 0x10, name));
    catalog_->Change(FilePath("C:"), FileEntry("top.doc"));
    catalog_->Change(FilePath("C:"), FolderEntry("Data"));
    catalog_->Change(FilePath("C:\\Data"), FileEntry("a.doc"));
    catalog_->Change(FilePath("C:\\Data"), FileEntry("b.txt"));
    // Excluded as an exclusion list excludes: after the entry took its parent's flags.
    catalog_->Change(FilePath("C:\\Data"), FileEntry("old.doc"))
        ->Get()
        .SetFlags(KYV::kExcluded, true);
    catalog_->Change(FilePath("C:\\Data"), FolderEntry("Sub"));
    catalog_->Change(FilePath("C:\\Data\\Sub"), FileEntry("c.doc"));
    catalog_->Change(FilePath("D:"), FileEntry("d.doc"));
    catalog_->Change(FilePath("E:"), FileEntry("e.doc"));
  }

  std::uint32_t FlagsOf(const std::string& path, int value) {
    KYVConstIteratorPtr entry = catalog_->Find(FilePath(path), value, false, false);
    EXPECT_TRUE(entry->IsValid()) << path;
    return entry->Get().GetFlags() & (KYV::kSelected | KYV::kExcluded);
  }

  win::testing::TestMachine machine_;
  EngineResources resources_;
  ShareableReferenceCounterPtr<FileCatalog> catalog_;
};

TEST_F(CatalogSearchTest, LookInFoldersFormGroups) {
  struct Case {
    const char* name;
    bool subfolders;
    std::vector<std::vector<std::string>> groups;
  } cases[] = {
      {"the root with subfolders takes Data in",
       true,
       {{Description({"*.doc", "C:\\", true}), Description({"*.doc", "C:\\Data", false})}}},
      {"without subfolders each folder is a group",
       false,
       {{Description({"*.doc", "C:\\", false})}, {Description({"*.doc", "C:\\Data", false})}}},
  };
  for (const Case& c : cases) {
    log_.Clear();
    log_.SetEnabled(true);
    found_.Clear();
    Search(catalog_, MakeFilters({{"*.doc", "C:\\Data", false}, {"*.doc", "C:\\", c.subfolders}}),
           false);
    EXPECT_EQ(LoggedGroups(), c.groups) << c.name;
    Found expected = {{"C:\\", "top.doc"}, {"C:\\Data", "a.doc"}};
    if (c.subfolders)
      expected.emplace_back("C:\\Data\\Sub", "c.doc");
    EXPECT_EQ(found_.Sorted(), Sorted(expected)) << c.name;
  }
}

TEST_F(CatalogSearchTest, ExclusiveAndExcludedEntriesAreMarkedButNotReported) {
  const FileTreeFilterList filters =
      MakeFilters({{"*.doc", "C:\\Data"}, {"*.txt", "C:\\Data", true, true}, {"Sub", "C:\\Data"}});
  Search(catalog_, filters, true);
  // Sub is found by its name; c.doc inside it by its pattern.
  EXPECT_EQ(found_.Sorted(),
            Sorted({{"C:\\Data", "a.doc"}, {"C:\\Data", "Sub"}, {"C:\\Data\\Sub", "c.doc"}}));
  struct Case {
    const char* path;
    int value;
    std::uint32_t flags;
  } cases[] = {
      {"C:\\Data\\a.doc", 1, KYV::kSelected},
      {"C:\\Data\\b.txt", 1, KYV::kExcluded},
      {"C:\\Data\\old.doc", 1, KYV::kSelected | KYV::kExcluded},
      {"C:\\Data\\Sub", 0, KYV::kSelected},
      {"C:\\Data\\Sub\\c.doc", 1, KYV::kSelected},
      {"C:\\Data", 0, 0},
      {"C:\\top.doc", 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FlagsOf(c.path, c.value), c.flags) << c.path;
}

TEST_F(CatalogSearchTest, ExclusiveFolderExcludesItsSubtree) {
  Search(catalog_, MakeFilters({{"Sub", "C:\\Data", true, true}}), true);
  EXPECT_TRUE(found_.found().empty());
  EXPECT_EQ(FlagsOf("C:\\Data\\Sub", 0), KYV::kExcluded);
  EXPECT_EQ(FlagsOf("C:\\Data\\Sub\\c.doc", 1), KYV::kExcluded);
  EXPECT_EQ(FlagsOf("C:\\Data\\a.doc", 1), 0u);
}

TEST_F(CatalogSearchTest, ParentOfFilterReportsTheHoldingFolder) {
  struct Case {
    const char* name;
    FilterFields filter;
  } cases[] = {
      {"found below the look-in folder", {"a.doc", "C:\\", true, false, true}},
      {"found in the look-in folder itself", {"a.doc", "C:\\Data", false, false, true}},
  };
  for (const Case& c : cases) {
    found_.Clear();
    Search(catalog_, MakeFilters({c.filter}), false);
    EXPECT_EQ(found_.found(), (Found{{"C:\\", "Data"}})) << c.name;
  }
}

TEST_F(CatalogSearchTest, LookInFolderMissingFromTheCatalogContributesNothing) {
  Search(catalog_, MakeFilters({{"*.doc", "C:\\Missing"}, {"*.doc", "D:\\"}}), false);
  EXPECT_EQ(found_.found(), (Found{{"D:\\", "d.doc"}}));
}

TEST_F(CatalogSearchTest, CancellingReportsNothingMoreAndStillCompletes) {
  StatusPtr status(new Status(0, 100));
  found_.CancelAt(1, status);
  Search(catalog_, MakeFilters({{"*.doc"}}), true, status);
  EXPECT_EQ(found_.found().size(), 1u);
  EXPECT_TRUE(status->IsCancelled());
}

// A search whose worker thread cannot be made.
class UnstartableSearch : public FileTreeFilterSearch {
 public:
  UnstartableSearch() : FileTreeFilterSearch(nullptr, nullptr, nullptr, nullptr) {}

 protected:
  bool BeginThread() override {
    win::SetLastError(win::ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
};

TEST_F(CatalogSearchTest, FailedThreadStartFinishesAndNotifies) {
  win::HANDLE event = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
  StatusPtr status(new Status(0, 100));
  UnstartableSearch search;
  EXPECT_FALSE(search.Start(catalog_, MakeFilters({{"*.doc"}}), &found_, status,
                            NetworkCommand(event), false));
  EXPECT_EQ(win::WaitForSingleObject(event, 0), win::WAIT_OBJECT_0);
  EXPECT_TRUE(status->IsFinished());
  EXPECT_EQ(status->GetErrorCode(), win::ERROR_NOT_ENOUGH_MEMORY);
  win::CloseHandle(event);
}

// A catalog whose folders are listed from a scripted list: the walk lists, the catalog is not
// read below the look-in folder.
TEST_F(CatalogSearchTest, ListedWalkFollowsTheListNotTheCatalog) {
  auto script = std::make_shared<ScriptedFileList::Script>();
  script->children[""] = {FileKYV("C:", KYV::kPresent, FileKYV::kFixedDrive, 0x10, "C:")};
  script->children["C:"] = {FolderEntry("Data")};
  script->children["C:\\DATA\\SUB"] = {FileEntry("deep.doc")};
  auto listed = MakeFileCatalog(script);
  // The catalog holds one entry of Data that the list no longer has.
  listed->Change(FilePath("C:\\Data"), FileEntry("stale.doc"));
  script->children["C:\\DATA"] = {FileEntry("new.doc"), FolderEntry("Sub")};
  script->listed.clear();

  Search(listed, MakeFilters({{"*.doc", "C:\\Data"}}), false);
  EXPECT_EQ(found_.Sorted(), Sorted({{"C:\\Data", "new.doc"}, {"C:\\Data\\Sub", "deep.doc"}}));
  EXPECT_EQ(script->listed, (std::vector<std::string>{"C:\\Data", "C:\\Data\\Sub"}));
  EXPECT_FALSE(listed->Find(FilePath("C:\\Data\\new.doc"), 1, false, false)->IsValid());
}

}  // namespace
