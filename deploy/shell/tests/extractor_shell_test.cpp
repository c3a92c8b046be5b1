// The extractor shell's run inside the test process, where its boxes and dialogs are seen and
// answered: its windows, failures, handed-over folders and the prompt for a missing medium.
#include "deploy/shell/self_extractor_shell.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "deploy/shell/shell_dialogs.h"
#include "deploy/shell/tests/sfx_machine.h"
#include "platform/machine/machine_root.h"
#include "platform/ui/app.h"
#include "platform/ui/responder.h"
#include "platform/ui/user.h"
#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/registry.h"
#include "platform/win/security_descriptor.h"
#include "platform/win/sync.h"

namespace extractorshell {
namespace {

using extractorshell_testing::kTempFolder;
using extractorshell_testing::RunOnceValue;
using extractorshell_testing::SfxContents;

constexpr char kSfx[] = "C:\\Migrations\\Move.exe";

// One machine for all: the windows of the process belong to the machine they were made on.
class ExtractorShellTest : public extractorshell_testing::SfxMachineTest {
 protected:
  // Runs once before the first test. The process id in the name keeps test processes running side
  // by side apart, and the removal clears what an earlier process with the same id left.
  static void SetUpTestSuite() {
    suite_dir_ = std::filesystem::temp_directory_path() /
                 ("vrnl-sfx-in-process-" + std::to_string(::getpid()));
    std::filesystem::remove_all(suite_dir_);
    ASSERT_EQ(Winmachine("create '" + suite_dir_.string() + "' --os xp --user Ann"), 0);
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(suite_dir_, ignored);
  }

  // What a test leaves on the machine goes: the record, the RunOnce values, the folders.
  void SetUp() override {
    // Stands in for the base class's SetUp, which is not called, and points the test at the
    // suite's one machine. The root has to be set before the win calls below, which act on the
    // current machine.
    dir_ = suite_dir_;
    machine::SetCurrentRoot(dir_);
    std::filesystem::remove(HostOf("C:\\recorder.txt"));
    std::filesystem::remove_all(HostOf(std::string(kTempFolder)));
    std::filesystem::create_directories(HostOf(std::string(kTempFolder)));
    win::HKEY key = nullptr;
    if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kRunOnceKey, 0, win::KEY_SET_VALUE, &key) ==
        win::ERROR_SUCCESS) {
      // The results are ignored, as a value that is not there is just as good as one deleted.
      win::RegDeleteValue(key, "PickupSFX");
      win::RegDeleteValue(key, "CleanupSFX");
      win::RegCloseKey(key);
    }
    // Answers and shown windows kept from the test before would otherwise count in this one.
    ui::Responder::Instance().Reset();
    screenshots_ = std::filesystem::path(VRNL_BINARY_DIR) / "screenshots" / "extractor_shell";
  }
  void TearDown() override { ui::Responder::Instance().Reset(); }

  // One recorder step with the three placeholders.
  static SfxContents OneStep() {
    SfxContents contents;
    contents.files = {{"recorder.exe", "sfx_recorder", ""}};
    contents.programs = {"recorder.exe"};
    contents.arguments = {"%ThisFile%"};
    return contents;
  }

  // The texts of the message boxes shown, in order.
  static std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const ui::ShownWindow& shown : ui::Responder::Instance().Shown()) {
      // Dialogs are recorded here as well and are left out, so tests that compare texts see boxes
      // alone.
      if (shown.message_box)
        texts.push_back(shown.text);
    }
    return texts;
  }

  static constexpr char kRunOnceKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
  // Static because gtest makes a new fixture object for each test while the machine lasts for the
  // suite.
  static std::filesystem::path suite_dir_;
  std::filesystem::path screenshots_;
};

std::filesystem::path ExtractorShellTest::suite_dir_;

TEST_F(ExtractorShellTest, StatusAndMediaDialogsShowTheirTexts) {
  ui::SetAppName(LoadShellString(kApplicationTitle));
  ExtractingStatusDlg status;
  ASSERT_TRUE(status.Create(nullptr));
  // This is the window PromptForMedia finds in the process and lays its dialog over.
  status.ShowWindow(win::SW_SHOW);
  EXPECT_EQ(status.GetDlgItemText(1000), "Extracting program files...");
  EXPECT_TRUE(ui::SaveScreenshot(status.m_hWnd, screenshots_ / "dialog102.png"));

  std::string prompt;
  // The rule comes before the call, since PromptForMedia does not return until the dialog is
  // closed. The handler reads the text while the dialog still exists and then presses OK, which
  // becomes the return value.
  ui::Responder::Instance().OnNextDialog("Extractor Shell", [&](win::HWND dialog) {
    prompt = mfc::CWnd::FromHandle(dialog)->GetDlgItemText(kMediaPromptControl);
    EXPECT_TRUE(ui::SaveScreenshot(dialog, screenshots_ / "dialog103.png"));
    ui::PressButton(dialog, win::IDOK);
  });
  EXPECT_EQ(PromptForMedia("Insert spanned disk: 2"), win::IDOK);
  EXPECT_EQ(prompt, "Insert spanned disk: 2");
  // With the status window gone the loop in PromptForMedia finds no owner, and the next call takes
  // the message box.
  status.DestroyWindow();

  // Without a window of its own the prompt is a warning box.
  ui::Responder::Instance().AnswerNextBox("Insert disk: 3", win::IDCANCEL);
  EXPECT_EQ(PromptForMedia("Insert disk: 3"), win::IDCANCEL);
  const auto shown = ui::Responder::Instance().Shown();
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(shown.back().message_box);
  EXPECT_EQ(shown.back().icon, win::MB_ICONWARNING);
}

TEST_F(ExtractorShellTest, FailuresShowTheirErrorAndRunNothing) {
  struct Case {
    const char* name;
    // Damage is done after the file is built and undone right after the run, as the machine is
    // shared with the later tests.
    std::function<void()> damage;
    std::function<void()> repair;
    const char* error;
  };
  const std::string drive_c = "'" + dir_.string() + "' C:";
  const Case cases[] = {
      {"damaged payload",
       [&] {
         // Cuts the last 9 bytes off the finished file. There is nothing to repair, since the next
         // case builds the file again.
         std::filesystem::resize_file(HostOf(kSfx), std::filesystem::file_size(HostOf(kSfx)) - 9);
       },
       [] {}, "There was an error reading the Self-Extracting File."},
      {"full temporary drive",
       [&] { ASSERT_EQ(Winmachine("drive " + drive_c + " --free-limit 4096"), 0); },
       [&] { ASSERT_EQ(Winmachine("drive " + drive_c + " --free-limit none"), 0); },
       "Not enough free disk space to extract the required files."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::Responder::Instance().Reset();
    BuildSfx(kSfx, OneStep());
    c.damage();
    EXPECT_EQ(RunExtractorShell("", kSfx), 1);
    c.repair();
    const auto shown = ui::Responder::Instance().Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Error in Self Extractor");
    EXPECT_EQ(shown[0].text, c.error);
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(RunOnceValue("PickupSFX"), "-");
    EXPECT_EQ(RunOnceValue("CleanupSFX"), "-");
    // No extraction folder is left in the user's Temp.
    EXPECT_TRUE(std::filesystem::is_empty(HostOf(std::string(kTempFolder))));
  }
}

TEST_F(ExtractorShellTest, ProgramsRunEvenWhenTheRunOnceKeyCannotBeOpened) {
  win::HKEY key = nullptr;
  // The handle is opened with full access before the list is emptied. Access is checked when a key
  // is opened, so this handle can still restore the key after the run.
  ASSERT_EQ(win::RegCreateKeyEx(
                win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce", 0,
                nullptr, win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
            win::ERROR_SUCCESS);
  // An empty access list: nobody may open the key.
  win::ACL acl{};
  ASSERT_TRUE(win::InitializeAcl(&acl, sizeof acl, win::ACL_REVISION));
  win::SECURITY_DESCRIPTOR descriptor{};
  ASSERT_TRUE(win::InitializeSecurityDescriptor(&descriptor, win::SECURITY_DESCRIPTOR_REVISION));
  // A list that is present but empty denies everyone, unlike a missing list, which would let
  // everyone in.
  ASSERT_TRUE(win::SetSecurityDescriptorDacl(&descriptor, win::TRUE, &acl, win::FALSE));
  ASSERT_EQ(win::RegSetKeySecurity(key, win::DACL_SECURITY_INFORMATION, &descriptor),
            win::ERROR_SUCCESS);

  BuildSfx(kSfx, OneStep());
  // An EXPECT rather than an ASSERT: leaving the test here would keep the key shut for later tests
  // on this machine.
  EXPECT_EQ(RunExtractorShell("", kSfx), 0);
  // Open to everyone again.
  ASSERT_TRUE(win::SetSecurityDescriptorDacl(&descriptor, win::FALSE, nullptr, win::FALSE));
  ASSERT_EQ(win::RegSetKeySecurity(key, win::DACL_SECURITY_INFORMATION, &descriptor),
            win::ERROR_SUCCESS);
  win::RegCloseKey(key);
  // The box is a warning alone. Without the key there is no resume after a restart, but the run
  // still ends with 0 and leaves its one record.
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{"The Self-Extractor cannot open the appropriate registry "
                                     "keys. The desired programs will not run if your computer "
                                     "restarts."});
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_TRUE(ExtractionFolders().empty());
}

TEST_F(ExtractorShellTest, ASecondShellEndsAtOnceShowingNothing) {
  BuildSfx(kSfx, OneStep());
  // The test owns the shell's instance mutex itself and so plays the first shell; the name must
  // match the one the shell uses.
  win::HANDLE first = win::CreateMutex(nullptr, win::TRUE, "76A07FE1-75EB-4073-8BF4-3C712AEF0341");
  ASSERT_TRUE(first);
  EXPECT_EQ(RunExtractorShell("", kSfx), 0);
  win::ReleaseMutex(first);
  win::CloseHandle(first);
  EXPECT_TRUE(ui::Responder::Instance().Shown().empty());
  EXPECT_TRUE(Records().empty());
  EXPECT_TRUE(ExtractionFolders().empty());
}

TEST_F(ExtractorShellTest, AHandedOverFolderIsUsedOnlyBelowTheTemporaryFolder) {
  const std::string given = std::string(kTempFolder) + "\\Given";
  struct Case {
    std::string command_line;
    std::string folder;  // empty: a new folder of this run
    bool invalid;
  };
  // Only the first folder is taken. The missing closing quote brings up a box, the folder outside
  // Temp and the one with "&" are passed over silently, and in these three cases the run goes on
  // in a new folder and still returns 0.
  const Case cases[] = {
      {"/SFXTemp \"" + given + "\"", given, false},
      {"/SFXTemp \"" + given, "", true},
      {"/SFXTemp \"C:\\Program Files\"", "", false},
      {"/SFXTemp \"" + given + "&rd\"", "", false},
  };
  // A shell that took this folder as its own would remove it at the end, and the file with it.
  WriteHost("C:\\Program Files\\kept.txt", "kept");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command_line);
    ui::Responder::Instance().Reset();
    std::filesystem::remove(HostOf("C:\\recorder.txt"));
    BuildSfx(kSfx, OneStep());
    EXPECT_EQ(RunExtractorShell(c.command_line, kSfx), 0);
    EXPECT_EQ(BoxTexts(), c.invalid ? std::vector<std::string>{"Invalid parameter list"}
                                    : std::vector<std::string>{});
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    if (c.folder.empty())
      EXPECT_TRUE(records[0][2].starts_with(std::string(kTempFolder) + "\\Extract"))
          << records[0][2];
    else
      EXPECT_EQ(records[0][2], c.folder);
    EXPECT_FALSE(std::filesystem::exists(HostOf(records[0][2])));
    EXPECT_TRUE(std::filesystem::exists(HostOf("C:\\Program Files\\kept.txt")));
  }
}

TEST_F(ExtractorShellTest, EachRunExtractsIntoAFolderOfItsOwn) {
  // Files planted where an earlier shell would have extracted are never run nor removed.
  WriteHost(std::string(kTempFolder) + "\\Extract\\recorder.exe", "planted");
  BuildSfx(kSfx, OneStep());
  EXPECT_EQ(RunExtractorShell("", kSfx), 0);
  EXPECT_EQ(RunExtractorShell("", kSfx), 0);
  const auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_NE(records[0][2], records[1][2]);
  for (const auto& record : records)
    EXPECT_NE(record[2], std::string(kTempFolder) + "\\Extract");
  EXPECT_TRUE(
      std::filesystem::exists(HostOf(std::string(kTempFolder) + "\\Extract\\recorder.exe")));
}

TEST_F(ExtractorShellTest, AMissingMediumIsAskedForUntilItIsBack) {
  const std::filesystem::path medium = dir_ / "medium";
  std::filesystem::create_directories(medium);
  ASSERT_EQ(Winmachine("drive '" + dir_.string() + "' E: --type removable --target '" +
                       medium.string() + "'"),
            0);
  BuildSfx("E:\\Move.exe", OneStep());
  const std::string copy = std::string(kTempFolder) + "\\_CopyMove.exe";
  // The switch a copy is started with: it names the file on the medium, while the copy's own path
  // is passed as the program.
  const std::string restart = "/SFXReStart \"E:\\Move.exe\"";
  // The drive stays mapped and only its file is moved away, which the shell meets as a missing
  // medium.
  auto take_out = [&] { std::filesystem::rename(medium / "Move.exe", dir_ / "Move.exe"); };
  auto put_back = [&] { std::filesystem::rename(dir_ / "Move.exe", medium / "Move.exe"); };

  take_out();
  // The first OK changes nothing, so the shell has to ask again; the second puts the file back
  // before the run goes on. Both prompts come as boxes, which PromptForMedia uses when the process
  // has no window to own a dialog.
  ui::Responder::Instance().AnswerNextBox("Insert spanned disk: 1", win::IDOK);
  ui::Responder::Instance().AnswerNextBox("Insert spanned disk: 1", win::IDOK, put_back);
  EXPECT_EQ(RunExtractorShell(restart, copy), 0);
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{"Insert spanned disk: 1", "Insert spanned disk: 1"}));
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_TRUE(Records()[0][1].ends_with(" E:\\Move.exe")) << Records()[0][1];

  ui::Responder::Instance().Reset();
  take_out();
  ui::Responder::Instance().AnswerNextBox("Insert spanned disk: 1", win::IDCANCEL);
  EXPECT_EQ(RunExtractorShell(restart, copy), 1);
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{"Insert spanned disk: 1", "Error in Self Extractor"}));
  EXPECT_EQ(Records().size(), 1u);
}

// A set spanning three disks of a removable drive: the shell asks for each disk it reads from with
// its media dialog and extracts every file whole.
TEST_F(ExtractorShellTest, ASpannedFileIsReadAcrossItsDisks) {
  const std::filesystem::path medium = dir_ / "medium";
  // Earlier tests use the same folder on this shared machine, and their files must not lie among
  // the disks.
  std::filesystem::remove_all(medium);
  std::filesystem::create_directories(medium);
  ASSERT_EQ(Winmachine("drive '" + dir_.string() + "' E: --type removable --target '" +
                       medium.string() + "'"),
            0);
  std::string photo(700000, '\0');
  // Neighbouring bytes always differ, so pieces joined wrongly are likely to show. For i = 1 the
  // value is 7919 >> 5 = 247; for i = 2 it is 15838 >> 5 = 494, whose low byte is 494 - 256 = 238.
  for (std::size_t i = 0; i < photo.size(); ++i)
    photo[i] = static_cast<char>((i * 7919) >> 5);
  SfxContents contents = OneStep();
  contents.files.push_back({"Data\\photo.jpg", "", photo});
  contents.automatic_cleanup = false;
  // The first disk holds the shell and 100 KB, the others up to its length each.
  contents.span = 405604 + 128 + 100000;
  // The span comes to 405604 + 128 + 100000 = 505732 bytes, and the build leaves its three parts
  // side by side in the medium folder.
  BuildSfx("E:\\Move.exe", contents);

  // Disks 2 and 3 wait beside the drive; a prompt's answer puts the disk it asks for in.
  const std::vector<std::string> disks = {"Move.exe", "Move.exe002.skyv", "Move.exe003.skyv"};
  // Starts at 1 because the first disk stays in the drive: n = 1 moves Move.exe002.skyv to disk2,
  // n = 2 moves Move.exe003.skyv to disk3.
  for (std::size_t n = 1; n < disks.size(); ++n) {
    ASSERT_TRUE(std::filesystem::exists(medium / disks[n])) << disks[n];
    std::filesystem::create_directories(dir_ / ("disk" + std::to_string(n + 1)));
    std::filesystem::rename(medium / disks[n], dir_ / ("disk" + std::to_string(n + 1)) / disks[n]);
  }
  std::filesystem::create_directories(dir_ / "disk1");
  // Leaves the asked-for disk alone in the drive. With disk 1 in, insert(2) moves Move.exe back to
  // disk1 and then Move.exe002.skyv from disk2 to the medium; asking for the disk already in
  // changes nothing, as its home is empty.
  auto insert = [&](std::size_t disk) {
    for (std::size_t n = 0; n < disks.size(); ++n) {
      const std::filesystem::path home = dir_ / ("disk" + std::to_string(n + 1)) / disks[n];
      if (n + 1 != disk && std::filesystem::exists(medium / disks[n]))
        std::filesystem::rename(medium / disks[n], home);
      if (n + 1 == disk && std::filesystem::exists(home))
        std::filesystem::rename(home, medium / disks[n]);
    }
  };
  // The shell asks with its own dialog over its status window; each rule answers one prompt by
  // putting in the disk it asks for. Past them an unattended dialog is cancelled, and so is a
  // prompt shown as a box: a shell that keeps asking ends instead of waiting.
  std::vector<std::string> prompts;
  for (int rule = 0; rule < 12; ++rule) {
    ui::Responder::Instance().OnNextDialog("Extractor Shell", [&](win::HWND dialog) {
      const std::string text = mfc::CWnd::FromHandle(dialog)->GetDlgItemText(kMediaPromptControl);
      prompts.push_back(text);
      // The disk number follows the last blank: "Insert spanned disk: 2" gives "2" and so
      // insert(2).
      insert(static_cast<std::size_t>(std::stoul(text.substr(text.rfind(' ') + 1))));
      ui::PressButton(dialog, win::IDOK);
    });
  }
  ui::Responder::Instance().AnswerNextBox("Insert", win::IDCANCEL);

  const std::string copy = std::string(kTempFolder) + "\\_CopyMove.exe";
  EXPECT_EQ(RunExtractorShell("/SFXReStart \"E:\\Move.exe\"", copy), 0);
  // Only the presence of both prompts is checked, not how often or in what order the disks are
  // asked for.
  EXPECT_NE(std::find(prompts.begin(), prompts.end(), "Insert spanned disk: 2"), prompts.end());
  EXPECT_NE(std::find(prompts.begin(), prompts.end(), "Insert spanned disk: 3"), prompts.end());
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0][1].ends_with(" E:\\Move.exe")) << records[0][1];
  // Without automatic clean-up the folder stays, with every file whole.
  const std::string folder = records[0][2];
  std::ifstream extracted(HostOf(folder + "\\Data\\photo.jpg"), std::ios::binary);
  // Compared outside EXPECT_EQ, which would print both 700000-byte strings on a mismatch.
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(extracted), {}) == photo);
  EXPECT_EQ(std::filesystem::file_size(HostOf(folder + "\\recorder.exe")),
            std::filesystem::file_size(std::filesystem::path(VRNL_BIN_DIR) / "sfx_recorder"));
}

}  // namespace
}  // namespace extractorshell
