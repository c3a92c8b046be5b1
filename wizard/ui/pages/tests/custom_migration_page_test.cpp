// The custom migration page on the engine double (what Finish sends, the application box's
// option) and the file rules dialog on the real engine.
#include "wizard/ui/pages/custom_migration_page.h"

#include <chrono>
#include <thread>

#include "platform/ui/input.h"
#include "wizard/driver/tests/driver_fixture.h"
#include "wizard/testing/wizard_screen.h"
#include "wizard/ui/pages/custom_migration_requests.h"
#include "wizard/ui/pages/file_rules_dlg.h"
#include "wizard/ui/pages/settings_tree_dlg.h"
#include "wizard/ui/pages/tests/pages_fixture.h"

namespace {

using Control = IKYVEngineDoubleControl;

TEST(CustomMigrationRequestsTest, TheHandBuiltRequestsAreExact) {
  const std::string set_head =
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV = \"http://schemas.xmlsoap.org/soap/envelope/\" "
      "SOAP-ENV:encodingStyle = \"http://schemas.xmlsoap.org/soap/encoding/\">\t<SOAP-ENV:Body>"
      "\t\t<m:";
  const std::string ns = " xmlns:m = \"http://www.varnelltan.com/KYVEngine/SOAP\">";
  const std::string tail = "\t</SOAP-ENV:Body></SOAP-ENV:Envelope>";
  EXPECT_EQ(custom_requests::EmptySet("SetFileTree"),
            set_head + "SetFileTree" + ns + "\t\t</m:SetFileTree>" + tail);
  EXPECT_EQ(custom_requests::AddRule("*.d<o>c & x"),
            set_head + "SetFilters" + ns +
                "\t\t\t<Filter>\t\t\t\t<Name>...Updating...</Name>\t\t\t\t<Selected>true</Selected>"
                "\t\t\t\t<IncludeSubfolders>true</IncludeSubfolders>"
                "\t\t\t\t<Match>*.d&lt;o&gt;c &amp; x</Match>\t\t\t</Filter>\t\t</m:SetFilters>" +
                tail);
  EXPECT_EQ(custom_requests::RecursiveGet("GetSystemSettings"),
            "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
            "\t<SOAP-ENV:Body>\t\t<m:GetSystemSettings "
            "xmlns:m=\"http://www.varnelltan.com/KYVEngine/SOAP\">\t\t\t<Recurse>true</Recurse>"
            "\t\t</m:GetSystemSettings>" +
                tail);
  EXPECT_EQ(custom_requests::GetFilters(),
            "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">\r\n"
            "\t<SOAP-ENV:Body>\r\n\t\t<m:GetFilters "
            "xmlns:m=\"http://www.varnelltan.com/KYVEngine/SOAP\">\r\n\t\t</m:GetFilters>\r\n"
            "\t</SOAP-ENV:Body>\r\n</SOAP-ENV:Envelope>");
}

class CustomMigrationPageTest : public pages_testing::PagesTest {
 protected:
  void OpenCustom() {
    Open([](ValuePropertyManager& bag) {
      bag_properties::SetText(bag, "Configuration", "Deferred");
      bag_properties::SetText(bag, "DefaultConfiguration", "Deferred");
      bag.Add(ValueProperty("CustomMigration", true, true, true));
    });
    app_->AttachEngineDriver(KYVEngineDriverPtr());
    ASSERT_TRUE(Show("CustomMigrationPage"));
  }
  // The Set requests the engine received, in order, with their children.
  std::vector<std::string> SetsSent() {
    std::vector<std::string> sets;
    for (const Received& request : Requests(*app_->GetEngineDriver()))
      if (request.method.rfind("Set", 0) == 0 && request.method != "SetOption")
        sets.push_back(request.method + (Children(request).empty() ? "" : " with children"));
    return sets;
  }
  // The values of "Ignore document extensions?" sent to the engine, in order.
  std::vector<std::string> IgnoreExtensionsSent() {
    std::vector<std::string> values;
    for (const Received& request : Requests(*app_->GetEngineDriver()))
      if (request.method == "SetOption" &&
          request.text.find("Ignore document extensions?") != std::string::npos)
        values.push_back(request.text.find("<Value>true</Value>") != std::string::npos ? "true"
                                                                                       : "false");
    return values;
  }
  static int EditOf(int box) {
    using P = CustomMigrationPage;
    return box == P::kIncludeSystem         ? P::kEditSystem
           : box == P::kIncludeApplications ? P::kEditApplications
           : box == P::kIncludeFiles        ? P::kEditFiles
                                            : P::kEditFileRules;
  }
  // The option's values, once `count` of them reached the engine (the accessor posts them) or
  // five seconds passed.
  std::vector<std::string> WaitForIgnoreExtensions(std::size_t count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<std::string> values = IgnoreExtensionsSent();
    while (values.size() < count && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      values = IgnoreExtensionsSent();
    }
    return values;
  }
  void Click(int id) {
    ui::PressButton(Active()->m_hWnd, id);
    ui::ProcessPendingEvents();
  }
};

TEST_F(CustomMigrationPageTest, FinishSendsTheFileCategoriesAndTheExcludedSettings) {
  struct Case {
    std::vector<int> unchecked;
    std::vector<std::string> sets;
  };
  const Case cases[] = {
      {{}, {"SetFileTree", "SetFilters"}},
      {{CustomMigrationPage::kIncludeSystem}, {"SetSystemSettings", "SetFileTree", "SetFilters"}},
      // The file rows' boxes are not consulted.
      {{CustomMigrationPage::kIncludeFiles, CustomMigrationPage::kIncludeFileRules},
       {"SetFileTree", "SetFilters"}},
  };
  for (const Case& c : cases) {
    OpenCustom();
    EXPECT_FALSE(Enabled(GrellPage::kNextButton));
    for (int box : c.unchecked) {
      Click(box);
      EXPECT_FALSE(Checked(box));
      EXPECT_FALSE(Enabled(EditOf(box)));
    }
    LeaveNextProgressDialog();
    Press(GrellPage::kFinishButton);
    EXPECT_EQ(SetsSent(), c.sets);
  }
}

TEST_F(CustomMigrationPageTest, TheApplicationBoxSetsIgnoreDocumentExtensionsAtOnce) {
  OpenCustom();
  screen_.Shot(sheet_->m_hWnd, "custom");
  Click(CustomMigrationPage::kIncludeApplications);
  EXPECT_FALSE(Enabled(CustomMigrationPage::kEditApplications));
  Click(CustomMigrationPage::kIncludeApplications);
  EXPECT_TRUE(Enabled(CustomMigrationPage::kEditApplications));
  EXPECT_EQ(WaitForIgnoreExtensions(2), (std::vector<std::string>{"true", "false"}));
  // Coming back checks every box again without touching the option.
  Click(CustomMigrationPage::kIncludeSystem);
  ASSERT_TRUE(Show("FileNamePage"));
  ASSERT_TRUE(Show("CustomMigrationPage"));
  EXPECT_TRUE(Checked(CustomMigrationPage::kIncludeSystem));
  EXPECT_EQ(IgnoreExtensionsSent().size(), 2u);
}

class FileRulesDlgTest : public driver_testing::RealEngineTest {
 protected:
  void SetUp() override {
    driver_testing::RealEngineTest::SetUp();
    screen_.Open();
  }
  void TearDown() override {
    screen_.Close();
    driver_testing::RealEngineTest::TearDown();
  }
  static std::string EngineFilters(KYVEngineDriver& driver) {
    std::string reply;
    driver.GetEngine()->ProcessXML(custom_requests::GetFilters(), &reply);
    return reply;
  }

  wizard_testing::WizardScreen screen_;
};

TEST_F(FileRulesDlgTest, AddGivesTheEngineARuleForThePatternAndEmptiesTheEdit) {
  KYVEngineDriverPtr driver(new KYVEngineDriver("Test"));
  // The engine keeps filters for a KYV file it creates.
  ASSERT_TRUE(driver->GetEngine()->ProcessXML(
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<SOAP-ENV:Body><m:CreateKYVFile xmlns:m=\"http://www.varnelltan.com/KYVEngine/SOAP\">"
      "<Path>C:\\out.kyv</Path></m:CreateKYVFile></SOAP-ENV:Body></SOAP-ENV:Envelope>",
      nullptr));
  ui::Responder::Instance().OnNextDialog("File Rules", [](win::HWND dialog) {
    // Nothing to add yet.
    EXPECT_FALSE(win::IsWindowEnabled(win::GetDlgItem(dialog, FileRulesDlg::kAddButton)));
    ui::PressButton(dialog, FileRulesDlg::kAddButton);
    ui::TypeText(win::GetDlgItem(dialog, FileRulesDlg::kFileTypeEdit), "*.doc");
    EXPECT_TRUE(win::IsWindowEnabled(win::GetDlgItem(dialog, FileRulesDlg::kAddButton)));
    ui::PressButton(dialog, FileRulesDlg::kAddButton);
    char typed[64] = {};
    win::GetDlgItemText(dialog, FileRulesDlg::kFileTypeEdit, typed, sizeof typed);
    EXPECT_STREQ(typed, "");
    ui::PressButton(dialog, win::IDOK);
  });
  const std::string before = EngineFilters(*driver);
  EXPECT_EQ(before.find("<Match>*.doc</Match>"), std::string::npos) << before;
  FileRulesDlg dialog(driver, nullptr);
  EXPECT_EQ(dialog.DoModal(), win::IDOK);
  const std::string after = EngineFilters(*driver);
  EXPECT_NE(after.find("<Match>*.doc</Match>"), std::string::npos) << after;
}

// A rule highlighted in the list can be removed; Cancel hands nothing to the engine.
TEST_F(FileRulesDlgTest, AHighlightedRuleCanBeRemovedAndCancelSendsNothing) {
  KYVEngineDriverPtr driver(new KYVEngineDriver("Test"));
  ASSERT_TRUE(driver->GetEngine()->ProcessXML(
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<SOAP-ENV:Body><m:CreateKYVFile xmlns:m=\"http://www.varnelltan.com/KYVEngine/SOAP\">"
      "<Path>C:\\out.kyv</Path></m:CreateKYVFile></SOAP-ENV:Body></SOAP-ENV:Envelope>",
      nullptr));
  ASSERT_TRUE(driver->GetEngine()->ProcessXML(
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<SOAP-ENV:Body><m:SetFilters xmlns:m=\"http://www.varnelltan.com/KYVEngine/SOAP\">"
      "<Filter><Name>texts</Name><Selected>true</Selected><Match>*.txt</Match>"
      "<LookIn>C:\\Data</LookIn></Filter><Filter><Name>data</Name><Selected>false</Selected>"
      "<Match>*.dat</Match><LookIn>C:\\Data</LookIn></Filter></m:SetFilters></SOAP-ENV:Body>"
      "</SOAP-ENV:Envelope>",
      nullptr));
  const std::string before = EngineFilters(*driver);
  FileRulesDlg dialog(driver, nullptr);
  ui::Responder::Instance().OnNextDialog("File Rules", [&dialog](win::HWND window) {
    TalvoraAXListControl& list = dialog.GetRulesList();
    const int rules = list.CountList(0, "");
    ASSERT_GT(rules, 0);
    // A click on a row highlights it.
    win::HWND rows = win::GetWindow(list.m_hWnd, win::GW_CHILD);
    ui::ClickAt(rows ? rows : list.m_hWnd, 40, 30);
    ui::ProcessPendingEvents();
    // The engine names its rules by what they match.
    EXPECT_NE(dialog.GetSelectedName().find("files in \"C:\\Data\""), std::string::npos)
        << dialog.GetSelectedName();
    EXPECT_TRUE(win::IsWindowEnabled(win::GetDlgItem(window, FileRulesDlg::kRemoveButton)));
    ui::PressButton(window, FileRulesDlg::kRemoveButton);
    EXPECT_EQ(list.CountList(0, ""), rules - 1);
    EXPECT_TRUE(dialog.GetSelectedName().empty());
    EXPECT_FALSE(win::IsWindowEnabled(win::GetDlgItem(window, FileRulesDlg::kRemoveButton)));
    ui::PressButton(window, win::IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), win::IDCANCEL);
  EXPECT_EQ(EngineFilters(*driver), before);
}

// The file tree dialog on the real engine: the drives show, OK hands the user's choice to the
// engine, Cancel hands nothing.
TEST_F(FileRulesDlgTest, TheSettingsTreeHandsItsSelectionToTheEngineOnOkOnly) {
  KYVEngineDriverPtr driver(new KYVEngineDriver("Test"));
  ASSERT_TRUE(driver->GetEngine()->ProcessXML(
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<SOAP-ENV:Body><m:CreateKYVFile xmlns:m=\"http://www.varnelltan.com/KYVEngine/SOAP\">"
      "<Path>C:\\out.kyv</Path></m:CreateKYVFile></SOAP-ENV:Body></SOAP-ENV:Envelope>",
      nullptr));
  const auto selected = [&driver] {
    std::string reply;
    driver->GetEngine()->ProcessXML(
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<SOAP-ENV:Body><m:GetFileTree xmlns:m=\"http://www.varnelltan.com/KYVEngine/SOAP\">"
        "<SelectedOnly>true</SelectedOnly></m:GetFileTree></SOAP-ENV:Body></SOAP-ENV:Envelope>",
        &reply);
    return reply.find("<Name>C:</Name>") != std::string::npos;
  };
  ASSERT_FALSE(selected());
  for (const int button : {win::IDCANCEL, win::IDOK}) {
    SettingsTreeDlg dialog(1027, "GetFileTree", 3534, driver, nullptr);
    ui::Responder::Instance().OnNextDialog("File and Folder Settings", [&](win::HWND window) {
      EXPECT_GE(dialog.GetTree().CountTree(0, ""), 1);
      dialog.GetTree().SelectTree("C:", true, false);
      ui::PressButton(window, button);
    });
    dialog.DoModal();
    EXPECT_EQ(selected(), button == win::IDOK) << button;
  }
}

}  // namespace
