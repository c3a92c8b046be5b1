// The custom migration page on the engine double (what Finish sends, the application box's
// option), and the page with its four dialogs on source-xp's real engine.
#include "wizard/ui/pages/custom_migration_page.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/testing/filter_times.h"
#include "engine/testing/sample_machines.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/input.h"
#include "wizard/core/grell_options_manager.h"
#include "wizard/core/grell_pre_processing.h"
#include "wizard/testing/real_engine_side.h"
#include "wizard/testing/wizard_screen.h"
#include "wizard/ui/pages/custom_migration_requests.h"
#include "wizard/ui/pages/file_name_page.h"
#include "wizard/ui/pages/file_rules_dlg.h"
#include "wizard/ui/pages/migration_type_page.h"
#include "wizard/ui/pages/settings_tree_dlg.h"
#include "wizard/ui/pages/tests/pages_fixture.h"
#include "wizard/ui/pages/tests/wizard_run_side.h"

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
  EXPECT_EQ(custom_requests::SelectedChildrenGet("GetFileTree", "C:\\A&B"),
            "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
            "<SOAP-ENV:Body><m:GetFileTree xmlns:m=\"http://www.varnelltan.com/KYVEngine/SOAP\">"
            "<ParentPath>C:\\A&amp;B</ParentPath><SelectedOnly>true</SelectedOnly>"
            "<Recurse>false</Recurse></m:GetFileTree></SOAP-ENV:Body></SOAP-ENV:Envelope>");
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

TEST_F(CustomMigrationPageTest, FinishClearsTheExcludedCategoriesOnly) {
  struct Case {
    std::vector<int> unchecked;
    std::vector<std::string> sets;
  };
  const Case cases[] = {
      {{}, {}},
      {{CustomMigrationPage::kIncludeSystem}, {"SetSystemSettings"}},
      {{CustomMigrationPage::kIncludeFiles, CustomMigrationPage::kIncludeFileRules},
       {"SetFileTree", "SetFilters"}},
      {{CustomMigrationPage::kIncludeFileRules, CustomMigrationPage::kIncludeApplications,
        CustomMigrationPage::kIncludeSystem},
       {"SetSystemSettings", "SetApplicationSettings", "SetFilters"}},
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

// The side a run of this program plays on source-xp; the side tests skip without it.
constexpr char kDialogsSide[] = "VRNL_CUSTOM_DIALOGS_SIDE";
// One more application script of source-xp, whose item is named "Application".
constexpr char kLayoutScript[] =
    "DetectFunction Detection() {\r\n"
    "  Option(\"Application\\Window Layout\", \"StoreLayout\", \"ApplyLayout\", \"\");\r\n"
    "}\r\n\r\n"
    "StoreFunction StoreLayout() {\r\n"
    "  StoreKey(\"HKCU\\Control Panel\\Desktop\");\r\n"
    "}\r\n\r\n"
    "ApplyFunction ApplyLayout() {\r\n"
    "  ApplyKey(\"HKCU\\Control Panel\\Desktop\", \"HKCU\\Control Panel\\Desktop\");\r\n"
    "}\r\n";

using Lines = std::vector<std::string>;

// The items of the engine's answer to a settings Get, in document order: "+name" when selected,
// "-name" when not, indented by two blanks per level.
Lines SettingsItems(const std::string& reply) {
  const std::regex token(
      "<SubTree>|</SubTree>|<Name>([^<]*)</Name>(?:<Title[^>]*(?:/>|>[^<]*</Title>))?"
      "<Selected>(\\w+)</Selected>");
  Lines items;
  std::size_t depth = 0;
  for (std::sregex_iterator it(reply.begin(), reply.end(), token), end; it != end; ++it) {
    const std::string found = (*it)[0];
    if (found == "<SubTree>")
      ++depth;
    else if (found == "</SubTree>")
      --depth;
    else
      items.push_back(std::string(2 * depth, ' ') + ((*it)[2] == "true" ? "+" : "-") +
                      (*it)[1].str());
  }
  return items;
}

// The top-level ones of SettingsItems.
Lines TopLevelItems(const Lines& items) {
  Lines top;
  std::copy_if(items.begin(), items.end(), std::back_inserter(top),
               [](const std::string& item) { return item[0] != ' '; });
  return top;
}

// What the user sees of a settings dialog's tree: the tree view inside the tree control's window.
class ShownTree {
 public:
  explicit ShownTree(win::HWND dialog)
      : view_(win::GetWindow(win::GetDlgItem(dialog, SettingsTreeDlg::kTree), win::GW_CHILD)) {}

  // The top-level items: "+text" checked, "-text" unchecked, "~text" partly checked.
  Lines TopLevel() const {
    Lines shown;
    for (win::HTREEITEM item = Next(win::TVGN_ROOT, nullptr); item;
         item = Next(win::TVGN_NEXT, item))
      shown.push_back(Shown(item));
    return shown;
  }
  // The children of the item at `path`, shown the same way.
  Lines Below(const std::string& path) const {
    Lines shown;
    const win::HTREEITEM parent = At(path);
    for (win::HTREEITEM item = parent ? Next(win::TVGN_CHILD, parent) : nullptr; item;
         item = Next(win::TVGN_NEXT, item))
      shown.push_back(Shown(item));
    return shown;
  }
  // The user clicks the item at `path` (texts from the top level down, "\" between them) and
  // presses `key`: the space bar flips its box, the right arrow opens it.
  void Press(const std::string& path, int key) {
    const win::HTREEITEM item = At(path);
    ASSERT_TRUE(item) << path;
    // The message takes the item in the first bytes of the rectangle it fills.
    win::RECT rect{};
    static_assert(sizeof item <= sizeof rect);
    std::memcpy(&rect, &item, sizeof item);
    ASSERT_TRUE(
        win::SendMessage(view_, win::TVM_GETITEMRECT, 1, reinterpret_cast<win::LPARAM>(&rect)));
    ui::ClickAt(view_, rect.left + 2, (rect.top + rect.bottom) / 2);
    ui::PressKey(view_, key);
    ui::ProcessPendingEvents();
  }
  void Toggle(const std::string& path) { Press(path, win::VK_SPACE); }
  void Open(const std::string& path) { Press(path, win::VK_RIGHT); }

 private:
  win::HTREEITEM Next(win::WPARAM code, win::HTREEITEM from) const {
    return reinterpret_cast<win::HTREEITEM>(
        win::SendMessage(view_, win::TVM_GETNEXTITEM, code, reinterpret_cast<win::LPARAM>(from)));
  }
  std::string Shown(win::HTREEITEM item) const {
    char text[256] = {};
    win::TVITEM data{};
    data.mask = win::TVIF_TEXT | win::TVIF_STATE;
    data.hItem = item;
    data.stateMask = win::TVIS_STATEIMAGEMASK;
    data.pszText = text;
    data.cchTextMax = sizeof text;
    win::SendMessage(view_, win::TVM_GETITEM, 0, reinterpret_cast<win::LPARAM>(&data));
    const win::UINT image = (data.state & win::TVIS_STATEIMAGEMASK) >> 12;
    return (image == 1 ? "+" : image == 3 ? "~" : "-") + std::string(text);
  }
  win::HTREEITEM At(const std::string& path) const {
    win::HTREEITEM item = Next(win::TVGN_ROOT, nullptr);
    for (std::size_t begin = 0;;) {
      const std::size_t end = path.find('\\', begin);
      const std::string text = path.substr(begin, end - begin);
      while (item && Shown(item).substr(1) != text)
        item = Next(win::TVGN_NEXT, item);
      if (!item || end == std::string::npos)
        return item;
      item = Next(win::TVGN_CHILD, item);
      begin = end + 1;
    }
  }

  win::HWND view_;
};

// The custom page and its dialogs on source-xp's real engine. Each test is a run of this program
// there as the wizard in the engine's folder (started by CustomDialogsTest), which has walked the
// Deferred flow to the custom page: the engine holds the typical migration's selection.
class CustomDialogsSide : public pages_testing::WizardRunSide {
 protected:
  CustomDialogsSide() : WizardRunSide(kDialogsSide, "CustomDialogsTest") {}

  void SetUp() override {
    WizardRunSide::SetUp();
    if (!initialized())
      return;
    ASSERT_NO_FATAL_FAILURE(WalkToTheCustomPage());
  }

  // Welcome, method, file name (its folder made on Yes), type Custom: the custom page.
  void WalkToTheCustomPage() {
    ASSERT_NO_FATAL_FAILURE(Start("/DEFERRED"));
    Press(GrellPage::kNextButton);
    Press(GrellPage::kNextButton);
    ASSERT_EQ(ActiveName(), "FileNamePage");
    Active()->GetDlgItem(FileNamePage::kNameEdit)->SetWindowText("C:\\Data\\custom");
    ui::Responder::Instance().AnswerNextBox("does not exist", win::IDYES);
    wizard_testing::WizardScreen::LeaveNextProgressDialog();
    Press(GrellPage::kNextButton);
    ASSERT_EQ(ActiveName(), "MigrationTypePage") << app_->GetTaskRunner().GetMessage();
    Press(MigrationTypePage::kCustomRadio);
    Press(GrellPage::kNextButton);
    ASSERT_EQ(ActiveName(), "CustomMigrationPage");
  }

  KYVEngineDriverPtr Driver() { return app_->GetEngineDriver(); }
  // The engine's reply to its request `method` holding `children`.
  std::string Engine(const std::string& method, const std::string& children = std::string()) {
    std::string reply;
    EXPECT_TRUE(Driver()->GetEngine()->ProcessXML(
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<SOAP-ENV:Body><m:" +
            method + " xmlns:m=\"http://www.varnelltan.com/KYVEngine/SOAP\">" + children +
            "</m:" + method + "></SOAP-ENV:Body></SOAP-ENV:Envelope>",
        &reply))
        << method;
    return reply;
  }
  // The whole of a settings tree as the engine holds it.
  Lines EngineItems(const std::string& get_method) {
    return SettingsItems(Engine(get_method, "<Recurse>true</Recurse>"));
  }
  // Edit button `edit` of the custom page, with `in_dialog` run on the dialog captioned
  // `caption` once it shows.
  void Edit(int edit, const std::string& caption, std::function<void(win::HWND)> in_dialog) {
    bool shown = false;
    ui::Responder::Instance().OnNextDialog(caption, [&](win::HWND dialog) {
      shown = true;
      in_dialog(dialog);
    });
    Press(edit);
    EXPECT_TRUE(shown) << caption;
  }
  // Ann's desktop checked, deep below drive C: of the file tree.
  static void ChooseAnnsDesktop(ShownTree& tree) {
    const std::string ann = " (C:)\\Documents and Settings\\Ann";
    tree.Open(" (C:)");
    tree.Open(" (C:)\\Documents and Settings");
    tree.Open(ann);
    tree.Toggle(ann + "\\Desktop");
  }
};

// The System dialog shows what the engine detected, checked as the engine holds it; boxes
// cleared and OK reach the engine, at the top level and below it; Cancel leaves it as it was.
TEST_F(CustomDialogsSide, SystemSettings) {
  screen_.Shot(sheet_->m_hWnd, "custom page");
  const Lines held = EngineItems("GetSystemSettings");
  const Lines detected = TopLevelItems(held);
  // The typical migration selects every system setting detected on source-xp.
  ASSERT_EQ(detected, (Lines{"+Desktop", "+Environment", "+Mouse"}));

  Edit(CustomMigrationPage::kEditSystem, "System Settings", [&](win::HWND dialog) {
    ShownTree tree(dialog);
    EXPECT_EQ(tree.TopLevel(), detected);
    tree.Toggle("Environment");
    EXPECT_EQ(tree.TopLevel(), (Lines{"+Desktop", "-Environment", "+Mouse"}));
    ui::PressButton(dialog, win::IDCANCEL);
  });
  EXPECT_EQ(EngineItems("GetSystemSettings"), held);

  Edit(CustomMigrationPage::kEditSystem, "System Settings", [&](win::HWND dialog) {
    ShownTree tree(dialog);
    EXPECT_EQ(tree.TopLevel(), detected);
    tree.Toggle("Mouse");
    tree.Open("Desktop");
    tree.Toggle("Desktop\\Wallpaper");
    EXPECT_EQ(tree.TopLevel(), (Lines{"~Desktop", "+Environment", "-Mouse"}));
    screen_.Shot(dialog, "system settings, Wallpaper and Mouse cleared");
    ui::PressButton(dialog, win::IDOK);
  });
  // A partly selected item is not selected itself.
  const Lines chosen{"-Desktop", "  +Colors", "  -Wallpaper", "+Environment", "-Mouse"};
  EXPECT_EQ(EngineItems("GetSystemSettings"), chosen);

  // Opened again, the dialog shows that choice, and OK without a change keeps it.
  Edit(CustomMigrationPage::kEditSystem, "System Settings", [&](win::HWND dialog) {
    ShownTree tree(dialog);
    EXPECT_EQ(tree.TopLevel(), (Lines{"~Desktop", "+Environment", "-Mouse"}));
    tree.Open("Desktop");
    EXPECT_EQ(tree.Below("Desktop"), (Lines{"+Colors", "-Wallpaper"}));
    EXPECT_EQ(tree.TopLevel(), (Lines{"~Desktop", "+Environment", "-Mouse"}));
    screen_.Shot(dialog, "system settings, opened again");
    ui::PressButton(dialog, win::IDOK);
  });
  EXPECT_EQ(EngineItems("GetSystemSettings"), chosen);
}

// The Application dialog hides the engine's item titled "Application" and shows the others as
// the engine holds them. OK hands the engine what the dialog shows: the hidden item, absent from
// the answer, is no longer selected there.
TEST_F(CustomDialogsSide, ApplicationSettings) {
  Engine("SetApplicationSettings",
         "<ParentPath/><SettingsObject><Name>Application</Name><Selected>true</Selected>"
         "</SettingsObject><SettingsObject><Name>Sample Editor</Name><Selected>true</Selected>"
         "</SettingsObject>");
  const Lines held = EngineItems("GetApplicationSettings");
  ASSERT_EQ(TopLevelItems(held), (Lines{"+Application", "+Sample Editor", "-Sample Spreadsheet"}));

  Edit(CustomMigrationPage::kEditApplications, "Application Settings", [&](win::HWND dialog) {
    ShownTree tree(dialog);
    EXPECT_EQ(tree.TopLevel(), (Lines{"+Sample Editor", "-Sample Spreadsheet"}));
    tree.Toggle("Sample Spreadsheet");
    ui::PressButton(dialog, win::IDOK);
  });
  EXPECT_EQ(TopLevelItems(EngineItems("GetApplicationSettings")),
            (Lines{"-Application", "+Sample Editor", "+Sample Spreadsheet"}));
}

// The file tree dialog shows the drives; OK hands the user's choice to the engine, Cancel
// hands nothing.
TEST_F(CustomDialogsSide, FilesAndFolders) {
  const auto drive_c_selected = [this] {
    return Engine("GetFileTree", "<SelectedOnly>true</SelectedOnly>").find("<Name>C:</Name>") !=
           std::string::npos;
  };
  ASSERT_FALSE(drive_c_selected());
  for (const int button : {win::IDCANCEL, win::IDOK}) {
    Edit(CustomMigrationPage::kEditFiles, "File and Folder Settings", [&](win::HWND dialog) {
      ShownTree tree(dialog);
      const Lines shown = tree.TopLevel();
      // The engine titles a drive without a label by its letter alone.
      EXPECT_NE(std::find(shown.begin(), shown.end(), "- (C:)"), shown.end())
          << ::testing::PrintToString(shown);
      tree.Toggle(" (C:)");
      ui::PressButton(dialog, button);
    });
    EXPECT_EQ(drive_c_selected(), button == win::IDOK) << button;
  }
}

// Files chosen deep below a drive on an earlier visit: opened again, the dialog shows the drive
// partly checked, and OK without a change keeps them.
TEST_F(CustomDialogsSide, FilesChosenBeforeStayChosen) {
  Edit(CustomMigrationPage::kEditFiles, "File and Folder Settings", [&](win::HWND dialog) {
    ShownTree tree(dialog);
    ChooseAnnsDesktop(tree);
    // Z:, which leads outside the machine, is not among the machine's drives.
    EXPECT_EQ(tree.TopLevel(), (Lines{"-My Documents", "~ (C:)", "-Data (D:)"}));
    ui::PressButton(dialog, win::IDOK);
  });
  const std::string chosen = Engine("GetFileTree", "<SelectedOnly>true</SelectedOnly>");
  ASSERT_NE(chosen.find("<Name>Desktop</Name>"), std::string::npos) << chosen;

  Edit(CustomMigrationPage::kEditFiles, "File and Folder Settings", [&](win::HWND dialog) {
    EXPECT_EQ(ShownTree(dialog).TopLevel(), (Lines{"-My Documents", "~ (C:)", "-Data (D:)"}));
    screen_.Shot(dialog, "files, opened again");
    ui::PressButton(dialog, win::IDOK);
  });
  EXPECT_EQ(Engine("GetFileTree", "<SelectedOnly>true</SelectedOnly>"), chosen);
}

// Add with "*.doc" gives the engine a rule matching *.doc and empties the edit; with the edit
// empty it is disabled and does nothing.
TEST_F(CustomDialogsSide, AddGivesTheEngineARuleForThePatternAndEmptiesTheEdit) {
  const std::string before = Engine("GetFilters");
  EXPECT_EQ(before.find("<Match>*.doc</Match>"), std::string::npos) << before;
  Edit(CustomMigrationPage::kEditFileRules, "File Rules", [](win::HWND dialog) {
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
  const std::string after = Engine("GetFilters");
  EXPECT_NE(after.find("<Match>*.doc</Match>"), std::string::npos) << after;
}

// A rule highlighted in the list can be removed; Cancel hands nothing to the engine.
TEST_F(CustomDialogsSide, AHighlightedRuleCanBeRemovedAndCancelSendsNothing) {
  Engine("SetFilters",
         "<Filter><Name>texts</Name><Selected>true</Selected><Match>*.txt</Match>"
         "<LookIn>C:\\Data</LookIn></Filter><Filter><Name>data</Name><Selected>false</Selected>"
         "<Match>*.dat</Match><LookIn>C:\\Data</LookIn></Filter>");
  const std::string before = engine_testing::WithoutFilterTimes(Engine("GetFilters"));
  FileRulesDlg dialog(Driver(), sheet_.get());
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
  EXPECT_EQ(engine_testing::WithoutFilterTimes(Engine("GetFilters")), before);
}

// Finish leaves out the category of an unchecked box and keeps what the dialogs chose in the
// checked ones: after the run the engine holds the rule and the folder, and no system setting.
TEST_F(CustomDialogsSide, FinishKeepsTheChoicesOfTheCheckedRows) {
  Edit(CustomMigrationPage::kEditFileRules, "File Rules", [](win::HWND dialog) {
    ui::TypeText(win::GetDlgItem(dialog, FileRulesDlg::kFileTypeEdit), "*.doc");
    ui::PressButton(dialog, FileRulesDlg::kAddButton);
    ui::PressButton(dialog, win::IDOK);
  });
  Edit(CustomMigrationPage::kEditFiles, "File and Folder Settings", [&](win::HWND dialog) {
    ShownTree tree(dialog);
    ChooseAnnsDesktop(tree);
    ui::PressButton(dialog, win::IDOK);
  });
  const Lines applications = EngineItems("GetApplicationSettings");
  Press(CustomMigrationPage::kIncludeSystem);
  screen_.Shot(sheet_->m_hWnd, "custom page, system settings left out");

  wizard_testing::WizardScreen::LeaveNextProgressDialog();
  Press(GrellPage::kFinishButton);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (ActiveName() == "ProgressPage" && std::chrono::steady_clock::now() < deadline) {
    ui::ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(ActiveName(), "MigrationEventsPage");
  const Lines system = EngineItems("GetSystemSettings");
  EXPECT_FALSE(system.empty());
  EXPECT_TRUE(std::none_of(system.begin(), system.end(), [](const std::string& item) {
    return item.find('+') != std::string::npos;
  })) << ::testing::PrintToString(system);
  EXPECT_EQ(EngineItems("GetApplicationSettings"), applications);
  const std::string filters = Engine("GetFilters");
  EXPECT_NE(filters.find("<Match>*.doc</Match>"), std::string::npos) << filters;
  const std::string files = Engine("GetFileTree", "<SelectedOnly>true</SelectedOnly>");
  EXPECT_NE(files.find("<Name>Desktop</Name>"), std::string::npos) << files;
}

// The starter: source-xp, with one more application script whose item is named "Application",
// and each side test run there.
class CustomDialogsTest : public wizard_testing::RealEngineTest {
 protected:
  CustomDialogsTest() : RealEngineTest(kDialogsSide, "CustomDialogsSide") {}

  static void SetUpTestSuite() {
    ASSERT_TRUE(MakeMachines("vrnl-custom-dialogs-"));
    const std::string scripts =
        std::string(engine_testing::kEngineFolder) + "\\Application Scripts";
    std::ofstream(engine_testing::DriveCPath(Source(), scripts + "\\Layout.script"),
                  std::ios::binary)
        << kLayoutScript;
    const engine_testing::ProgramOutcome approved =
        engine_testing::RunEngineProgram(Source(), "kyvapprove", {scripts});
    ASSERT_EQ(approved.status, 0) << approved.output;
  }

  void ExpectSide(const std::string& side) const { ExpectRan(RunSide(Source(), side)); }
};

TEST_F(CustomDialogsTest, TheSystemTreeShowsTheDetectedItemsAndOnlyOkChangesTheEngine) {
  ExpectSide("SystemSettings");
}

TEST_F(CustomDialogsTest, TheApplicationTreeHidesTheItemsTitledApplication) {
  ExpectSide("ApplicationSettings");
}

TEST_F(CustomDialogsTest, TheFileTreeHandsItsSelectionToTheEngineOnOkOnly) {
  ExpectSide("FilesAndFolders");
}

TEST_F(CustomDialogsTest, FilesChosenBeforeTheDialogOpensStayChosen) {
  ExpectSide("FilesChosenBeforeStayChosen");
}

TEST_F(CustomDialogsTest, FinishLeavesOutTheUncheckedRowsOnlyAndKeepsTheChosenFiles) {
  ExpectSide("FinishKeepsTheChoicesOfTheCheckedRows");
}

TEST_F(CustomDialogsTest, AddGivesTheEngineARuleForThePatternAndEmptiesTheEdit) {
  ExpectSide("AddGivesTheEngineARuleForThePatternAndEmptiesTheEdit");
}

TEST_F(CustomDialogsTest, AHighlightedRuleCanBeRemovedAndCancelSendsNothing) {
  ExpectSide("AHighlightedRuleCanBeRemovedAndCancelSendsNothing");
}

}  // namespace
