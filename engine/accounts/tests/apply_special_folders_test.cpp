// The special-folder applying pass of the logged-on user on a sample machine: "My Documents" was
// captured from C:\Docs into a storage in memory and the path map sends it to C:\NewDocs; it is
// copied with or without its sub-folders, and the shell-folder values follow only when the reset
// option is on and the copy succeeded.
#include "engine/accounts/apply_special_folders_acc_profile_tree_eval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/accounts/account_profile_map.h"
#include "engine/accounts/path_map.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/accounts/path_mapping.h"
#include "engine/executor/tests/registry_machine_test.h"
#include "engine/files/file_storer.h"
#include "engine/request/option_names.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/file_kyv.h"
#include "engine/storage/special_folders.h"
#include "shared/paths/account_path.h"

namespace {

using registry_testing::ReadString;
using registry_testing::SetString;

constexpr char kShellFolders[] =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr char kUserShellFolders[] =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
// The same id goes into the mapping made by MapPersonal and into the direct calls of
// ApplySpecialFolder.
constexpr std::int32_t kPersonalId = PathMapping::kShellFolderIdBase + 5;

class ApplySpecialFoldersTest : public registry_testing::RegistryMachineTest {
 protected:
  // The order matters. The files are stored first, the storage is reopened for reading, and then
  // the originals are deleted, so that whatever turns up in C:\NewDocs can only have come from the
  // storage. After that the executor is switched from the source to the destination side.
  void SetUp() override {
    RegistryMachineTest::SetUp();
    WriteFile("Docs\\a.txt");
    WriteFile("Docs\\Inner\\b.txt");
    ASSERT_TRUE(executor_.GetFileStorer()->Store(status_, "C:\\Docs", FileStorer::kFolderKind, true,
                                                 false, false));
    ASSERT_TRUE(Memory().Reopen());
    std::filesystem::remove_all(dir_ / "drive_c" / "Docs");
    executor_.SetFlag(ExecutorThread::kSourceSide, false);
    executor_.SetFlag(ExecutorThread::kDestinationSide, true);
    // "C:\Old" is neither the source nor the destination, so a value that was left alone can't be
    // mistaken for one that was rewritten.
    SetString(kShellFolders, "Personal", "C:\\Old");
    SetString(kUserShellFolders, "Personal", "C:\\Old");
  }

  // The path is taken by value because its backslashes are turned into slashes for the host's file
  // system. The folder drive_c under the test directory plays the part of C:, and each file
  // contains its own path as text.
  void WriteFile(std::string below_c) {
    std::replace(below_c.begin(), below_c.end(), '\\', '/');
    const std::filesystem::path file = dir_ / "drive_c" / below_c;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << below_c;
  }
  bool Exists(std::string below_c) {
    std::replace(below_c.begin(), below_c.end(), '\\', '/');
    return std::filesystem::exists(dir_ / "drive_c" / below_c);
  }

  // The captured "My Documents" entry, as the file tree lists it for the logged-on user.
  void AddPersonalEntry(bool selected) {
    // The number before the question mark in the id says whose entry it is: 0 here, and the id of
    // a profile's mapping in the multi-user test.
    const FileKYV entry(MakeSpecialFolderPath("Personal"), KYV::kPresent, FileKYV::kSpecialFolder,
                        FileKYV::kDirectoryAttribute, "My Documents", "0?Personal");
    KYVChangeIteratorPtr added = executor_.GetFileCatalog()->Change(FilePath(""), entry);
    ASSERT_TRUE(added->IsValid());
    // The selection is set for false too, so the tests do not depend on the state a new entry
    // starts with.
    added->SetSelectedOfTree(selected, KYVFindPtr());
  }
  // The destination's mapping of "My Documents": from `source` to `destination`.
  void MapPersonal(const std::string& destination, const std::string& source = "C:\\Docs") {
    PathMapPtr map = executor_.GetPathMapManager().GetPathMap(StatusPtr(), true);
    ASSERT_TRUE(map);
    PathMappingPtr mapping(new PathMapping(PathMapping::kFolder, kPersonalId));
    mapping->SetSourcePath(FilePath(source));
    mapping->SetDestinationPath(FilePath(destination));
    ASSERT_TRUE(map->Add(mapping).IsValid());
  }
  void SetOptions(bool sub_folders, bool reset) {
    // Both options are written on each call, so that nothing carries over from an earlier case.
    ASSERT_TRUE(Manager().SetBoolOption(option_names::kIncludedSpecialFoldersSubFolders,
                                        sub_folders, true));
    ASSERT_TRUE(
        Manager().SetBoolOption(option_names::kResetSystemsSpecialFolderLocation, reset, true));
  }
};

TEST_F(ApplySpecialFoldersTest, TheSelectedFolderIsCopiedAndTheShellFoldersFollowOnReset) {
  // A failed ASSERT inside a helper leaves only that helper. This wrapper makes the test stop as
  // well, instead of running on with half its setup.
  ASSERT_NO_FATAL_FAILURE(AddPersonalEntry(true));
  ASSERT_NO_FATAL_FAILURE(MapPersonal("C:\\NewDocs"));
  // The case with reset comes last because it overwrites the shell-folder values; the first case
  // still needs to find "C:\Old" in them.
  struct Case {
    bool sub_folders;
    bool reset;
  } cases[] = {{false, false}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sub_folders << c.reset);
    // Removes what the previous case copied; otherwise its files would satisfy the checks even if
    // this pass copied nothing.
    std::filesystem::remove_all(dir_ / "drive_c" / "NewDocs");
    ASSERT_NO_FATAL_FAILURE(SetOptions(c.sub_folders, c.reset));
    ApplySpecialFoldersAccProfileTreeEval evaluator(executor_);
    // The number of steps is the same for both option settings.
    EXPECT_EQ(evaluator.CountSteps(), 4);
    const StatusPtr status(new Status(0, 100));
    EXPECT_TRUE(evaluator.Evaluate(status));
    EXPECT_EQ(status->GetStatusText(), "");
    EXPECT_TRUE(Exists("NewDocs\\a.txt"));
    // a.txt lies directly in the folder and is copied in both cases, while the file in Inner
    // follows the sub-folder option.
    EXPECT_EQ(Exists("NewDocs\\Inner\\b.txt"), c.sub_folders);
    const std::string shell_folder = c.reset ? "C:\\NewDocs" : "C:\\Old";
    EXPECT_EQ(ReadString(kShellFolders, "Personal"), shell_folder);
    EXPECT_EQ(ReadString(kUserShellFolders, "Personal"), shell_folder);
  }
}

TEST_F(ApplySpecialFoldersTest, NothingIsDoneWithoutASelectedEntryOrACompleteMapping) {
  ASSERT_NO_FATAL_FAILURE(SetOptions(true, true));
  ASSERT_NO_FATAL_FAILURE(AddPersonalEntry(false));
  ASSERT_NO_FATAL_FAILURE(MapPersonal("C:\\NewDocs"));
  // The options and the mapping are all in place, so only the unselected entry holds the pass
  // back. Having nothing to do still counts as success, and an empty status pointer is accepted.
  EXPECT_TRUE(ApplySpecialFoldersAccProfileTreeEval(executor_).Evaluate(StatusPtr()));
  EXPECT_FALSE(Exists("NewDocs"));
  EXPECT_EQ(ReadString(kShellFolders, "Personal"), "C:\\Old");
}

TEST_F(ApplySpecialFoldersTest, AFailedCopyLeavesTheShellFoldersAlone) {
  ASSERT_NO_FATAL_FAILURE(SetOptions(true, true));
  ASSERT_NO_FATAL_FAILURE(AddPersonalEntry(true));
  // The mapping names a source folder that was never captured.
  ASSERT_NO_FATAL_FAILURE(MapPersonal("C:\\NewDocs", "C:\\Elsewhere"));
  // The result is true even though the folder could not be copied. The reset option is on, so the
  // unchanged values below come from the failed copy and not from the option.
  EXPECT_TRUE(ApplySpecialFoldersAccProfileTreeEval(executor_).Evaluate(StatusPtr()));
  EXPECT_EQ(ReadString(kShellFolders, "Personal"), "C:\\Old");
  EXPECT_EQ(ReadString(kUserShellFolders, "Personal"), "C:\\Old");
}

TEST_F(ApplySpecialFoldersTest, AProfilesOwnEntryIsAppliedInMultiUserMode) {
  ASSERT_NO_FATAL_FAILURE(SetOptions(true, false));
  // The logged-on user's entry is left unselected, so a copy can only be due to a profile's own
  // entry.
  ASSERT_NO_FATAL_FAILURE(AddPersonalEntry(false));
  ASSERT_NO_FATAL_FAILURE(MapPersonal("C:\\NewDocs"));
  // The profiles' entries below the folder's, as the file tree lists them; only Ann's selected.
  AccountProfileMapPtr profiles(new AccountProfileMap());
  // Keeps the positions in the order of the names, Ann at 0 and Bob at 1. Ann's is used after Bob
  // has been added, so the map's iterators have to survive a later Add.
  std::vector<AccountProfileMap::Iterator> positions;
  for (const char* name : {"Ann", "Bob"}) {
    AccountProfileMapping mapping;
    mapping.SetSourceAccount(AccountPath(name));
    positions.push_back(profiles->Add(mapping));
    const std::string id = std::to_string(positions.back().GetMapping().GetId());
    // The entry is placed below the "Personal" folder, which AddPersonalEntry must have created
    // before. Its id starts with the id of the profile's mapping, and this ties the entry to the
    // profile.
    KYVChangeIteratorPtr added = executor_.GetFileCatalog()->Change(
        FilePath(MakeSpecialFolderPath("Personal")),
        FileKYV(name, KYV::kPresent, FileKYV::kSpecialFolder, FileKYV::kDirectoryAttribute,
                std::string(name) + "'s Documents", id + "?Personal"));
    ASSERT_TRUE(added->IsValid());
    added->SetSelectedOfTree(std::string(name) == "Ann", KYVFindPtr());
  }
  executor_.SetMultiUser(true);
  ApplySpecialFoldersAccProfileTreeEval evaluator(executor_);
  const StatusPtr status(new Status(0, 100));
  // Bob goes first on purpose. Both profiles share the destination C:\NewDocs, so once Ann's
  // folder has been copied there, the check that Bob's unselected entry copies nothing could no
  // longer hold.
  evaluator.ApplySpecialFolder("Personal", kPersonalId, status, true, false, positions[1]);
  EXPECT_FALSE(Exists("NewDocs"));
  evaluator.ApplySpecialFolder("Personal", kPersonalId, status, true, false, positions[0]);
  EXPECT_TRUE(Exists("NewDocs\\Inner\\b.txt"));
}

}  // namespace
