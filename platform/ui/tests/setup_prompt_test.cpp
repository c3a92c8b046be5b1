/*
 * Checks the prompt that asks for a missing setup file, first by calling it directly and then
 * through the default callback of a file queue. Each test arranges the answer before making the
 * call that opens the prompt, because that call returns only once the prompt is closed. The
 * results are read from the return code, the folder buffer and Responder's record of shown
 * windows. Files live on a test machine whose C: drive the tests fill themselves.
 */
#include "platform/ui/setup_prompt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/responder.h"
#include "platform/ui/tests/gui_fixture.h"
#include "platform/ui/user.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/setup_file_queue.h"
#include "platform/win/setup_inf.h"
#include "platform/win/tests/test_machine.h"

namespace ui {
namespace {

class SetupPromptTest : public testing::GuiTest {
 protected:
  // The next prompt gets `folder` typed in and then `button` pressed.
  static void AnswerNextPrompt(const std::string& folder, int button) {
    // The folder and button are captured by copy because the lambda runs later, when the prompt
    // opens and this function has already returned. The path is set before the button is pressed,
    // since pressing it ends the prompt.
    Responder::Instance().OnNextDialog("Files Needed", [folder, button](win::HWND prompt) {
      win::SetDlgItemText(prompt, win::kFilesNeededPathControl, folder.c_str());
      PressButton(prompt, button);
    });
  }

  win::testing::TestMachine machine_;
};

TEST_F(SetupPromptTest, ThePromptNamesTheFileAndAnswersWithTheFolderTyped) {
  char folder[win::MAX_PATH] = {};
  win::DWORD needed = 0;
  AnswerNextPrompt("C:\\disk2", win::IDOK);
  EXPECT_EQ(win::SetupPromptForDisk(nullptr, nullptr, "Driver Disk", "C:\\disk1", "laser.dll",
                                    nullptr, 0, folder, sizeof folder, &needed),
            win::DPROMPT_SUCCESS);
  EXPECT_STREQ(folder, "C:\\disk2");
  // The size counts the terminator: "C:\disk2" has 8 characters, so 9 are needed.
  EXPECT_EQ(needed, 9u);
  std::vector<ShownWindow> shown = Responder::Instance().Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Files Needed");
  EXPECT_NE(shown[0].text.find("The file 'laser.dll' on Driver Disk is needed."),
            std::string::npos);
  EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"OK", "Cancel", "&Skip File"}));

  struct Case {
    win::DWORD style;
    int button;
    win::UINT answer;
  };
  // IDF_NOSKIP comes last on purpose for the check after the loop, which looks at the buttons of
  // the most recent prompt and expects no Skip File.
  for (const Case& c : {Case{0, win::kFilesNeededSkipButton, win::DPROMPT_SKIPFILE},
                        Case{win::IDF_NOSKIP, win::IDCANCEL, win::DPROMPT_CANCEL}}) {
    AnswerNextPrompt("C:\\disk2", c.button);
    EXPECT_EQ(win::SetupPromptForDisk(nullptr, nullptr, nullptr, "C:\\disk1", "laser.dll", nullptr,
                                      c.style, folder, sizeof folder, &needed),
              c.answer);
  }
  EXPECT_EQ(Responder::Instance().Shown().back().buttons,
            (std::vector<std::string>{"OK", "Cancel"}));

  // This path has 35 characters, so 36 are needed with the terminator, and the call is told the
  // buffer holds 8. The required size is reported even though the call fails.
  AnswerNextPrompt("C:\\a folder too long for the buffer", win::IDOK);
  EXPECT_EQ(win::SetupPromptForDisk(nullptr, nullptr, nullptr, "C:\\disk1", "laser.dll", nullptr, 0,
                                    folder, 8, &needed),
            win::DPROMPT_BUFFERTOOSMALL);
  EXPECT_EQ(needed, 36u);

  // A file already in its folder needs no prompt when that is checked first.
  machine_.WriteFile(machine_.c() / "disk1" / "laser.dll", "driver");
  // Earlier prompts stay in the record, so the test compares the count before and after to show
  // that none was added.
  const std::size_t prompts = Responder::Instance().Shown().size();
  EXPECT_EQ(win::SetupPromptForDisk(nullptr, nullptr, nullptr, "C:\\disk1", "laser.dll", nullptr,
                                    win::IDF_CHECKFIRST, folder, sizeof folder, &needed),
            win::DPROMPT_SUCCESS);
  EXPECT_STREQ(folder, "C:\\disk1");
  EXPECT_EQ(Responder::Instance().Shown().size(), prompts);
}

// The default queue callback asks for missing files; the folder given serves the rest.
TEST_F(SetupPromptTest, TheDefaultQueueCallbackAsksWhereMissingFilesAre) {
  // The @ prefix names a file directly and not a section that lists files. Directory id 66000 has
  // no folder until SetupSetDirectoryId assigns one, which must happen before the files are
  // queued.
  machine_.WriteFile(machine_.c() / "setup.inf",
                     "[Install]\r\nCopyFiles=@main.dll,@help.hlp\r\n"
                     "[DestinationDirs]\r\nDefaultDestDir=66000\r\n");
  // Both files exist only in disk2, while the queue is told to look in C:\disk1, so the first copy
  // has to ask.
  for (const char* name : {"main.dll", "help.hlp"})
    machine_.WriteFile(machine_.c() / "disk2" / name, name);
  win::HINF inf = win::SetupOpenInfFile("C:\\setup.inf", nullptr, win::INF_STYLE_WIN4, nullptr);
  ASSERT_NE(inf, win::INVALID_HANDLE_VALUE);
  ASSERT_TRUE(win::SetupSetDirectoryId(inf, 66000, "C:\\dest"));
  // Each run uses a new queue and a new callback context, so the second commit starts afresh after
  // the cancelled one.
  auto commit = [&] {
    win::HSPFILEQ queue = win::SetupOpenFileQueue();
    void* context = win::SetupInitDefaultQueueCallback(nullptr);
    EXPECT_TRUE(win::SetupInstallFilesFromInfSection(inf, nullptr, queue, "Install", "C:\\disk1",
                                                     win::SP_COPY_SOURCE_ABSOLUTE));
    const bool committed =
        win::SetupCommitFileQueue(nullptr, queue, win::SetupDefaultQueueCallback, context);
    // The error is read at once, because the cleanup calls that follow may overwrite it.
    const win::DWORD error = win::GetLastError();
    win::SetupTermDefaultQueueCallback(context);
    win::SetupCloseFileQueue(queue);
    return committed ? win::ERROR_SUCCESS : error;
  };

  AnswerNextPrompt("C:\\disk2", win::IDCANCEL);
  EXPECT_EQ(commit(), win::ERROR_CANCELLED);
  AnswerNextPrompt("C:\\disk2", win::IDOK);
  EXPECT_EQ(commit(), win::ERROR_SUCCESS);
  // One prompt was cancelled and one accepted. Two in all means the second file of the successful
  // run was found in the folder already given.
  EXPECT_EQ(Responder::Instance().Shown().size(), 2u);
  EXPECT_NE(win::GetFileAttributes("C:\\dest\\help.hlp"), win::INVALID_FILE_ATTRIBUTES);
  win::SetupCloseInfFile(inf);
}

}  // namespace
}  // namespace ui
