/*
 * Applies one small stored file to awkward destinations and checks what is left on disk, in the
 * logs and in the pending renames. SetUp stores f.txt with the contents "new"; each test then
 * prepares a destination, calls the fixture's Apply and looks at the result. Covered are paths
 * that are too long, a failed read, and files in use, which are replaced at restart or moved aside
 * depending on the user's rights. Two tests switch to another sample machine while the stored item
 * stays in the storage.
 */
#include "engine/files/file_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/files/tests/file_data_support.h"
#include "platform/machine/machine_root.h"
#include "platform/win/find_file.h"
#include "platform/win/profile.h"
#include "platform/win/registry_values.h"
#include "platform/win/system_info.h"
#include "shared/errors/system_error.h"
#include "shared/process/status.h"

namespace {

using file_data_testing::Exists;
using file_data_testing::FileRecordOf;
using file_data_testing::HasEntry;
using file_data_testing::HeldFile;
using file_data_testing::Names;
using file_data_testing::ReadMachineFile;
using file_data_testing::WriteMachineFile;

class FileRecordTest : public file_data_testing::FileDataTest {
 protected:
  void SetUp() override {
    FileDataTest::SetUp();
    WriteMachineFile("C:\\Data\\f.txt", "new");
    StoreAlone("C:\\Data\\f.txt", record_);
  }
  void TearDown() override {
    // The first machine must be current again before the other one's folder is deleted and the
    // base class cleans up. other_ is empty when a test never switched, and the error_code form of
    // remove_all does not throw.
    machine::SetCurrentRoot(dir_);
    std::error_code ignored;
    std::filesystem::remove_all(other_, ignored);
    FileDataTest::TearDown();
  }

  bool Apply(const std::string& destination) {
    // Reopening lets a test apply the same item several times. EXPECT is used because gtest's
    // ASSERT macros cannot stand in a function that returns a value.
    EXPECT_TRUE(storage_.Reopen());
    return Record().Apply(StorageStatus(), FilePath(destination), record_);
  }

  // Runs the rest of the test on another machine made by winmachine (the storage keeps what it
  // holds): `os` for its Windows version, and a logged-on user who may be no administrator.
  void UseOtherMachine(const std::string& os, bool administrator) {
    other_ = dir_.string() + "-other";
    const std::string tool = VRNL_BINARY_DIR "/bin/winmachine ";
    std::string commands = tool + "create '" + other_.string() + "' --os " + os + " --user Clerk";
    if (!administrator)
      commands += " && " + tool + "group '" + other_.string() + "' delete Administrators Clerk";
    // The parentheses make the redirection cover both commands, and && makes a failure of the
    // first one show in the result.
    ASSERT_EQ(std::system(("(" + commands + ") >/dev/null").c_str()), 0) << commands;
    machine::SetCurrentRoot(other_);
  }

  FileKYV record_ = FileRecordOf("f.txt", 3, 0x20);
  std::filesystem::path other_;
};

TEST_F(FileRecordTest, TooLongDestinationsGoToTheTruncatedFilesFolderOnce) {
  // 3 + 249 + 6 characters make 258, the longest path still written as asked. One more d gives 259
  // and is refused.
  const std::string longest = "C:\\" + std::string(249, 'd') + "\\f.txt";
  ASSERT_EQ(longest.size(), 258u);
  EXPECT_TRUE(Apply(longest));
  EXPECT_EQ(ReadMachineFile(longest), "new");

  const std::string too_long = "C:\\" + std::string(250, 'd') + "\\f.txt";
  // False only says that the file is not where it was asked for. It has been written elsewhere, so
  // the status stays free of errors and cancellation.
  EXPECT_FALSE(Apply(too_long));
  EXPECT_EQ(StorageStatus().GetErrorCode(), 0u);
  EXPECT_FALSE(StorageStatus().IsCancelled());
  EXPECT_EQ(ReadMachineFile("C:\\VRNL Truncated Files\\f.txt"), "new");
  const std::string too_long_text = SystemError(win::ERROR_FILENAME_EXCED_RANGE).Message();
  EXPECT_TRUE(HasEntry(event_, too_long_text, 0));
  EXPECT_TRUE(HasEntry(debug_, too_long_text, 1));
  EXPECT_TRUE(HasEntry(event_, "\"" + too_long + "\" -> \"C:\\VRNL Truncated Files\\f.txt\"", 1));

  // Another long path that ends in the same name keeps both files.
  EXPECT_FALSE(Apply("C:\\" + std::string(251, 'e') + "\\f.txt"));
  EXPECT_EQ(ReadMachineFile("C:\\VRNL Truncated Files\\f#2.txt"), "new");

  // A name too long even in the truncated-files folder is not retried again.
  const std::string name(255, 'n');
  // Cleared so that only this call's refusals are counted. The name makes 5 + 255 = 260 characters
  // at the destination and 24 + 255 = 279 in the truncated-files folder, hence two refusals and no
  // new file there.
  event_.Clear();
  EXPECT_FALSE(Apply("C:\\x\\" + name));
  EXPECT_EQ(Names("C:\\VRNL Truncated Files", "*").size(), 4u);  // ".", "..", two files
  int refusals = 0;
  for (const auto& entry : event_.entries())
    refusals += entry.first == too_long_text ? 1 : 0;
  EXPECT_EQ(refusals, 2);
  EXPECT_EQ(StorageStatus().GetErrorCode(), 0u);

  // Storing refuses a too-long source.
  ASSERT_TRUE(storage_.Create());
  EXPECT_FALSE(Record().Store(StorageStatus(), FilePath(too_long), record_));
  EXPECT_TRUE(storage_.GetData().empty());
}

TEST_F(FileRecordTest, AReplacedFileStaysWhileTheNewOneIsIncomplete) {
  WriteMachineFile("C:\\Dest\\f.txt", "old");
  ASSERT_TRUE(win::SetFileAttributes("C:\\Dest\\f.txt", win::FILE_ATTRIBUTE_READONLY));
  storage_.FailReads(win::ERROR_READ_FAULT);
  Apply("C:\\Dest\\f.txt");
  EXPECT_EQ(ReadMachineFile("C:\\Dest\\f.txt"), "old");
  // The old file must keep its attribute as well as its contents. Once reads work again, the same
  // read-only file is replaced.
  EXPECT_EQ(win::GetFileAttributes("C:\\Dest\\f.txt"), win::FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(Names("C:\\Dest", "*.tmp"), std::vector<std::string>{});

  storage_.FailReads(std::nullopt);
  EXPECT_TRUE(Apply("C:\\Dest\\f.txt"));
  EXPECT_EQ(ReadMachineFile("C:\\Dest\\f.txt"), "new");
  EXPECT_EQ(Names("C:\\Dest", "*"), (std::vector<std::string>{".", "..", "f.txt"}));
}

TEST_F(FileRecordTest, ADestinationInUseIsReplacedAtTheNextBoot) {
  WriteMachineFile("C:\\Dest\\f.txt", "old");
  // Sharing for reading only means that nobody can write, rename or delete the file while it is
  // held, so Apply succeeds with the new contents left beside it.
  HeldFile held("C:\\Dest\\f.txt", win::FILE_SHARE_READ);
  ASSERT_TRUE(Apply("C:\\Dest\\f.txt"));
  EXPECT_EQ(ReadMachineFile("C:\\Dest\\f.txt"), "old");
  const std::vector<std::string> beside = Names("C:\\Dest", "f_*.txt");
  ASSERT_EQ(beside.size(), 1u);
  const std::string written = "C:\\Dest\\" + beside[0];
  EXPECT_EQ(ReadMachineFile(written), "new");
  EXPECT_TRUE(HasEntry(debug_, "deferred file replacement = \"" + written + "\"", 3));
  EXPECT_TRUE(HasEntry(event_, "\"f.txt\" will be automatically updated at restart.", 2));

  // The handle has to go first, or the file would still be in use when the pending rename runs.
  held.Release();
  EXPECT_EQ(win::RunPendingFileRenames(), 1u);
  EXPECT_EQ(ReadMachineFile("C:\\Dest\\f.txt"), "new");
  EXPECT_FALSE(Exists(written));
}

TEST_F(FileRecordTest, WithoutTheRightToScheduleTheOldFileMovesAside) {
  // Must come before the files are written, since they go to whichever machine is current.
  UseOtherMachine("xp", false);
  WriteMachineFile("C:\\Dest\\f.txt", "old");
  // Takes the first choice of name, so the old file has to move to f#2.del and leave this one
  // alone.
  WriteMachineFile("C:\\Dest\\f.del", "older");
  // FILE_SHARE_DELETE is what allows Windows to rename a file that is still open.
  HeldFile held("C:\\Dest\\f.txt", win::FILE_SHARE_READ | win::FILE_SHARE_DELETE);
  ASSERT_TRUE(Apply("C:\\Dest\\f.txt"));
  EXPECT_EQ(ReadMachineFile("C:\\Dest\\f.txt"), "new");
  EXPECT_EQ(ReadMachineFile("C:\\Dest\\f#2.del"), "old");
  EXPECT_EQ(ReadMachineFile("C:\\Dest\\f.del"), "older");
  EXPECT_TRUE(HasEntry(event_,
                       "Renamed a file in use to \"f#2.del\". This file will no longer be used "
                       "after restart and should be deleted.",
                       0));
  EXPECT_FALSE(win::ReadRegistryValue(win::HKEY_LOCAL_MACHINE,
                                      "SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                                      "PendingFileRenameOperations"));
}

TEST_F(FileRecordTest, OnWindows98TheReplacementGoesIntoWininit) {
  UseOtherMachine("98", true);
  WriteMachineFile("C:\\Dest\\NOTES.TXT", "old");
  WriteMachineFile("C:\\Dest\\Notes written later.txt", "new");
  Status status(0, 100);
  ASSERT_TRUE(Record().ScheduleReplacement(status, FilePath("C:\\Dest\\Notes written later.txt"),
                                           FilePath("C:\\Dest\\NOTES.TXT")));
  char windows[win::MAX_PATH] = {};
  ASSERT_GT(win::GetWindowsDirectory(windows, sizeof windows), 0u);
  const std::string ini = std::string(windows) + "\\wininit.ini";
  char source[win::MAX_PATH] = {};
  // The key is the file to be replaced and the value is the file to move there. Both are short
  // names, because Windows 98 works through wininit.ini before long names are available; "Notes
  // written later.txt" therefore appears as NOTESW~1.TXT.
  win::GetPrivateProfileString("Rename", "C:\\Dest\\NOTES.TXT", "", source, sizeof source,
                               ini.c_str());
  EXPECT_EQ(std::string(source), "C:\\Dest\\NOTESW~1.TXT");
  EXPECT_TRUE(HasEntry(event_, "\"NOTES.TXT\" will be automatically updated at restart.", 2));
  EXPECT_EQ(win::RunPendingFileRenames(), 1u);
  EXPECT_EQ(ReadMachineFile("C:\\Dest\\NOTES.TXT"), "new");

  // A long name has no short form of its own to put there.
  WriteMachineFile("C:\\Dest\\Long name.txt", "old");
  WriteMachineFile("C:\\Dest\\Other.new", "new");
  // Other.new already fits the 8.3 form, so it is the destination's name that causes the refusal.
  EXPECT_FALSE(Record().ScheduleReplacement(status, FilePath("C:\\Dest\\Other.new"),
                                            FilePath("C:\\Dest\\Long name.txt")));
  EXPECT_EQ(status.GetErrorCode(), win::ERROR_ACCESS_DENIED);
}

}  // namespace
