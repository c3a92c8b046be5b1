// The special-folder storing pass of the logged-on user, on a sample machine into a storage in
// memory: the selected folder is stored with or without its sub-folders and its captured subtree
// marked; an unselected one is left alone.
#include "engine/accounts/store_special_folders_acc_profile_tree_eval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/executor/tests/registry_machine_test.h"
#include "engine/request/option_names.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/file_kyv.h"
#include "engine/storage/special_folders.h"

namespace {

class StoreSpecialFoldersTest : public registry_testing::RegistryMachineTest {
 protected:
  void WriteFile(std::string below_c) {
    std::replace(below_c.begin(), below_c.end(), '\\', '/');
    const std::filesystem::path file = dir_ / "drive_c" / below_c;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << below_c;
  }

  // The special-folder entry of `key` in the catalog, at `folder` and selected or not, at its
  // pseudo path as the file tree lists it for the logged-on user.
  void AddSpecialFolder(const std::string& key, const std::string& folder, bool selected) {
    const FileKYV entry(MakeSpecialFolderPath(key), KYV::kPresent, FileKYV::kSpecialFolder,
                        FileKYV::kDirectoryAttribute, key + " title", "0?" + key, folder);
    KYVChangeIteratorPtr added = executor_.GetFileCatalog()->Change(FilePath(""), entry);
    ASSERT_TRUE(added->IsValid());
    added->SetSelectedOfTree(selected, KYVFindPtr());
  }

  // The flags of the catalog's entry of `path` (a file when `file`); -1 when there is none.
  std::int64_t FlagsOf(const std::string& path, bool file) {
    KYVConstIteratorPtr entry =
        executor_.GetFileCatalog()->Find(FilePath(path), file ? 1 : 0, false, false);
    return entry && entry->IsValid() ? static_cast<std::int64_t>(entry->Get().GetFlags()) : -1;
  }
};

TEST_F(StoreSpecialFoldersTest, TheSelectedFolderIsStoredAndMarked) {
  constexpr std::uint32_t kMark = StoreSpecialFoldersAccProfileTreeEval::kSpecialFolderContent;
  for (bool sub_folders : {false, true}) {
    SCOPED_TRACE(sub_folders);
    ASSERT_NO_FATAL_FAILURE(registry_testing::UseNewMemoryStorage(executor_));
    WriteFile("Docs\\a.txt");
    WriteFile("Docs\\Inner\\b.txt");
    WriteFile("Pics\\c.txt");
    ASSERT_NO_FATAL_FAILURE(AddSpecialFolder("Personal", "C:\\Docs", true));
    ASSERT_NO_FATAL_FAILURE(AddSpecialFolder("My Pictures", "C:\\Pics", false));
    ASSERT_TRUE(Manager().SetBoolOption(option_names::kIncludedSpecialFoldersSubFolders,
                                        sub_folders, true));

    StoreSpecialFoldersAccProfileTreeEval evaluator(executor_);
    EXPECT_EQ(evaluator.CountSteps(), 4);
    const StatusPtr status(new Status(0, 100));
    EXPECT_TRUE(evaluator.Evaluate(status));
    EXPECT_EQ(status->GetStatusText(), "");

    const std::int64_t file = FlagsOf("C:\\Docs\\a.txt", true);
    ASSERT_NE(file, -1);
    EXPECT_EQ(file & kMark, kMark);
    EXPECT_EQ(FlagsOf("C:\\Docs", false) & kMark, kMark);
    const std::int64_t inner = FlagsOf("C:\\Docs\\Inner\\b.txt", true);
    if (sub_folders) {
      ASSERT_NE(inner, -1);
      EXPECT_EQ(inner & kMark, kMark);
    } else {
      EXPECT_EQ(inner, -1);
    }
    EXPECT_EQ(FlagsOf("C:\\Pics\\c.txt", true), -1);
  }
}

TEST_F(StoreSpecialFoldersTest, AnEntryWithoutAPathIsTheLoggedOnUsersFolder) {
  constexpr std::uint32_t kMark = StoreSpecialFoldersAccProfileTreeEval::kSpecialFolderContent;
  const std::string documents = "Documents and Settings\\User\\My Documents";
  WriteFile(documents + "\\d.txt");
  ASSERT_NO_FATAL_FAILURE(AddSpecialFolder("Personal", "", true));
  StoreSpecialFoldersAccProfileTreeEval evaluator(executor_);
  EXPECT_TRUE(evaluator.Evaluate(StatusPtr()));
  // Stored from the user's shell folder and marked where the path map finds it.
  const std::int64_t file = FlagsOf("C:\\" + documents + "\\d.txt", true);
  ASSERT_NE(file, -1);
  EXPECT_EQ(file & kMark, kMark);
}

}  // namespace
