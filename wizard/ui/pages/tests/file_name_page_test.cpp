// The file name page of a Deferred migration on the engine double: the checks of the name, the
// folder created on request, a folder the user may not write to, an existing file, and the
// modify task queued when the user comes back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <typeinfo>

#include "platform/ui/file_dialog.h"
#include "platform/ui/responder.h"
#include "platform/win/file_security.h"
#include "platform/win/files.h"
#include "platform/win/security_descriptor.h"
#include "platform/win/sid.h"
#include "shared/paths/file_path.h"
#include "wizard/core/grell_task.h"
#include "wizard/core/tasks/kyv_file_tasks.h"
#include "wizard/ui/pages/file_name_page.h"
#include "wizard/ui/pages/tests/pages_fixture.h"

namespace {

// Works the page through its controls: a test opens the flow, types a name, presses a button and
// compares the boxes shown, the active page, the stored property, the disk or the task queues.
// Answers to boxes and dialogs are queued ahead of the press that raises them, because the outcome
// is read right after the press. Shown windows are listed as text with a prefix, "box:" or
// "dialog:".
constexpr char kInvalid[] = "box:The path specified is invalid.";

class FileNamePageTest : public pages_testing::PagesTest {
 protected:
  // The Deferred flow, started as the method page starts it, on the file name page.
  void OpenDeferred() {
    Open([](ValuePropertyManager& bag) {
      bag_properties::SetText(bag, "DefaultConfiguration", "Deferred");
      bag_properties::SetText(bag, "KYVFileName", "C:\\My Migration.exe");
      bag_properties::SetText(bag, "TemplateFileName", "C:\\Typical.qmt");
    });
    // The method page starts the Deferred flow from DefaultConfiguration, so it has to show before
    // the file name page.
    ASSERT_TRUE(Show("MigrationMethodPage"));
    ASSERT_TRUE(Show("FileNamePage"));
  }
  // Types the name and presses Next; true when the wizard went on.
  bool Next(const std::string& name) {
    ui::Responder::Instance().Reset();
    Item(FileNamePage::kNameEdit)->SetWindowText(name.c_str());
    LeaveNextProgressDialog();
    Press(GrellPage::kNextButton);
    return ActiveName() != "FileNamePage";
  }
  std::string Edit() { return Text(FileNamePage::kNameEdit); }
};

TEST_F(FileNamePageTest, NamesAreCheckedAndMadeWhole) {
  // Without this folder the names under C:\Data would raise the question about a missing
  // directory, and the expected boxes would not match.
  std::filesystem::create_directories(Host("C:\\Data"));
  const std::string documents = FilePath::GetPersonalFolder().GetString();
  // For a name that goes on, edit is also the stored KYVFileName. shown is the full list of boxes,
  // so an extra one fails the case.
  struct Case {
    const char* typed;
    bool goes_on;
    std::string edit;
    std::vector<std::string> shown;
  };
  // The extension is added, not swapped: x.txt becomes x.txt.exe. A bare name lands in the
  // personal folder, but a name with a folder needs both a drive and a root: "\dir\name.exe" lacks
  // the drive, "C:dir\name.exe" the root and "dir\name.exe" both.
  const Case cases[] = {
      {"C:\\name", true, "C:\\name.exe", {}},
      {"bare", true, documents + "\\bare.exe", {}},
      {"C:\\Data\\x.txt", true, "C:\\Data\\x.txt.exe", {}},
      // Upper case is an extension "exe" as well.
      {"C:\\Data\\x.EXE", true, "C:\\Data\\x.EXE", {}},
      {"dir\\name.exe", false, "dir\\name.exe", {kInvalid}},
      {"\\dir\\name.exe", false, "\\dir\\name.exe", {kInvalid}},
      {"C:dir\\name.exe", false, "C:dir\\name.exe", {kInvalid}},
      {"C:\\Data\\wh?t.exe", false, "C:\\Data\\wh?t.exe", {kInvalid}},
      // An empty name fails without a word.
      {"", false, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    OpenDeferred();
    EXPECT_EQ(Next(c.typed), c.goes_on);
    EXPECT_EQ(Shown(), c.shown);
    if (c.goes_on) {
      EXPECT_EQ(ActiveName(), "MigrationTypePage");
      EXPECT_EQ(Property("KYVFileName"), c.edit);
      // The wizard has moved on, so the page is shown again before its edit is read below; the
      // edit then holds the completed name.
      ASSERT_TRUE(Show("FileNamePage"));
    } else {
      EXPECT_EQ(Property("KYVFileName"), "C:\\My Migration.exe");
    }
    EXPECT_EQ(Edit(), c.edit);
  }
}

TEST_F(FileNamePageTest, AMissingFolderIsMadeOnlyWhenTheUserSaysSo) {
  OpenDeferred();
  const char* ask =
      "box:The directory \"C:\\New\\Deep\" does not exist.\r\nDo you want to create it?";
  ui::Responder::Instance().AnswerNextBox("does not exist", win::IDNO);
  Item(FileNamePage::kNameEdit)->SetWindowText("C:\\New\\Deep\\x");
  LeaveNextProgressDialog();
  Press(GrellPage::kNextButton);
  EXPECT_EQ(Shown(), std::vector<std::string>{ask});
  EXPECT_EQ(ActiveName(), "FileNamePage");
  EXPECT_FALSE(std::filesystem::exists(Host("C:\\New")));

  ui::Responder::Instance().AnswerNextBox("does not exist", win::IDYES);
  EXPECT_TRUE(Next("C:\\New\\Deep\\x"));
  EXPECT_TRUE(std::filesystem::is_directory(Host("C:\\New\\Deep")));
  EXPECT_EQ(Property("KYVFileName"), "C:\\New\\Deep\\x.exe");
}

TEST_F(FileNamePageTest, AFolderTheUserCannotWriteToIsRefused) {
  std::filesystem::create_directories(Host("C:\\Locked"));
  // Everyone may do anything there but add a file.
  std::vector<win::BYTE> acl_buffer(256);
  // The ACL lives inside acl_buffer, and the descriptor below holds just a pointer to it, so the
  // buffer has to outlive the SetFileSecurity call.
  auto* acl = reinterpret_cast<win::ACL*>(acl_buffer.data());
  ASSERT_TRUE(
      win::InitializeAcl(acl, static_cast<win::DWORD>(acl_buffer.size()), win::ACL_REVISION));
  std::vector<win::BYTE> everyone = *win::SidFromText("S-1-1-0");
  // The denial goes in first because entries are checked in order: with the allowing entry ahead,
  // adding a file would be granted before the denial was reached.
  ASSERT_TRUE(win::AddAccessDeniedAce(acl, win::ACL_REVISION, win::FILE_ADD_FILE, everyone.data()));
  ASSERT_TRUE(win::AddAccessAllowedAce(acl, win::ACL_REVISION, 0x1F01FF, everyone.data()));
  win::SECURITY_DESCRIPTOR descriptor{};
  win::InitializeSecurityDescriptor(&descriptor, win::SECURITY_DESCRIPTOR_REVISION);
  win::SetSecurityDescriptorDacl(&descriptor, win::TRUE, acl, win::FALSE);
  ASSERT_TRUE(win::SetFileSecurity("C:\\Locked", win::DACL_SECURITY_INFORMATION, &descriptor));

  OpenDeferred();
  EXPECT_FALSE(Next("C:\\Locked\\x.exe"));
  EXPECT_EQ(Shown(),
            std::vector<std::string>{
                "box:File can not be created. Check for correct path and file permissions."});
  EXPECT_TRUE(std::filesystem::is_empty(Host("C:\\Locked")));
}

TEST_F(FileNamePageTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
  std::filesystem::create_directories(Host("C:\\Data"));
  std::ofstream(Host("C:\\Data\\old.exe")) << "old";
  OpenDeferred();
  // The typed name has no extension, yet the box names old.exe: the name is completed before the
  // check for an existing file.
  const std::string ask = "box:\"C:\\Data\\old.exe\" already exists.\r\nDo you want to replace it?";
  ui::Responder::Instance().AnswerNextBox("already exists", win::IDNO);
  Item(FileNamePage::kNameEdit)->SetWindowText("C:\\Data\\old");
  Press(GrellPage::kNextButton);
  EXPECT_EQ(Shown(), std::vector<std::string>{ask});
  EXPECT_EQ(ActiveName(), "FileNamePage");

  ui::Responder::Instance().AnswerNextBox("already exists", win::IDYES);
  EXPECT_TRUE(Next("C:\\Data\\old"));
  EXPECT_EQ(Shown(), std::vector<std::string>{ask});
  // The flow's tasks ran: the engine was asked to write the file.
  bool created = false;
  for (const Received& request : Requests(*app_->GetEngineDriver()))
    created = created || request.method == "CreateKYVFile";
  EXPECT_TRUE(created);
}

TEST_F(FileNamePageTest, ComingBackAfterTheTasksRanQueuesAModifyTask) {
  OpenDeferred();
  // The flow's tasks are still queued: nothing is added.
  EXPECT_EQ(app_->GetTaskRunner().GetBackgroundTasks().size(), 4u);
  // Next runs the four tasks and empties the queue, so whatever is queued after Back was added by
  // the return to the page.
  ASSERT_TRUE(Next("C:\\m"));
  EXPECT_TRUE(app_->GetTaskRunner().GetBackgroundTasks().empty());
  Press(GrellPage::kBackButton);
  ASSERT_EQ(ActiveName(), "FileNamePage");
  const auto& queued = app_->GetTaskRunner().GetBackgroundTasks();
  ASSERT_EQ(queued.size(), 1u);
  // Bound to a reference first so that typeid gets a plain name; it compares the exact type, and a
  // class derived from ModifyKYVTask would not match.
  const auto& task = *queued.front();
  EXPECT_EQ(typeid(task), typeid(ModifyKYVTask));
  EXPECT_TRUE(app_->GetTaskRunner().GetForegroundTasks().empty());
}

TEST_F(FileNamePageTest, BrowseTakesTheNameChosenInTheSaveAsDialog) {
  std::filesystem::create_directories(Host("C:\\Data"));
  OpenDeferred();
  Item(FileNamePage::kNameEdit)->SetWindowText("C:\\Data\\first.exe");
  std::string shown_name;
  // The handler runs while the Browse press below is still in progress and writes to shown_name by
  // reference, so that string must be alive at the press.
  ui::Responder::Instance().OnNextDialog("Save As", [&](win::HWND dialog) {
    char text[win::MAX_PATH] = {};
    win::GetDlgItemText(dialog, win::kFileDialogNameEdit, text, sizeof text);
    shown_name = text;
    win::SetDlgItemText(dialog, win::kFileDialogNameEdit, "second");
    ui::PressButton(dialog, win::IDOK);
  });
  Press(FileNamePage::kBrowseButton);
  EXPECT_EQ(shown_name, "first.exe");
  // The dialog was given a bare "second": the folder comes from the name it opened with and the
  // extension is added, giving C:\Data\second.exe.
  EXPECT_EQ(Edit(), "C:\\Data\\second.exe");
  EXPECT_EQ(Shown(), std::vector<std::string>{"dialog:Save As"});
}

}  // namespace
