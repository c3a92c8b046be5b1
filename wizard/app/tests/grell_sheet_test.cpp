// The wizard's sheet and page base in the test process, on the engine double: the page walks by
// readiness, the keys the sheet keeps from the pages, Reset and the loss of the connection.
#include "wizard/app/grell_sheet.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "platform/ui/app.h"
#include "platform/ui/help.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/window_host.h"
#include "platform/win/shutdown.h"
#include "shared/values/value_property_manager.h"
#include "wizard/app/context_help_mode.h"
#include "wizard/app/grell_page.h"
#include "wizard/core/bag_properties.h"
#include "wizard/core/grell_app.h"
#include "wizard/core/grell_ui_command_manager.h"
#include "wizard/core/tests/core_fixture.h"
#include "wizard/driver/kyv_destination_driver.h"
#include "wizard/driver/kyv_source_driver.h"

namespace {

constexpr char kProgramFolder[] = "C:\\Program Files\\Varnell Tan";
constexpr win::UINT kWebUpdate = 3207;
constexpr win::UINT kAbout = 3215;
constexpr win::UINT kHelpTopic = 3217;

std::string Text(win::HMENU menu, win::UINT item) {
  char text[64] = {};
  win::GetMenuString(menu, item, text, sizeof text, win::MF_BYCOMMAND);
  return text;
}

class GrellSheetTest : public core_testing::CoreTest {
 protected:
  void SetUp() override {
    core_testing::CoreTest::SetUp();
    // The configuration that Reset runs again needs the template beside the program.
    const std::filesystem::path folder =
        machine_->GetFolder() / "drive_c" / "Program Files" / "Varnell Tan";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "TypicalMigration.qmt") << "<template/>";
  }
  void TearDown() override {
    if (sheet_) {
      ui::SetMainWindow(nullptr);
      sheet_.reset();
    }
    app_.reset();
    core_testing::CoreTest::TearDown();
  }

  // The application with `configuration` in its bag, and its sheet, shown. Without a start-up
  // choice the method page starts no flow of its own.
  void Open(const std::string& configuration, bool start_up_choice = true) {
    sheet_.reset();
    app_.reset();
    app_ = std::make_unique<CGrellApp>(kProgramFolder);
    ValuePropertyManager& bag = app_->GetPropertyBag();
    bag_properties::SetText(bag, "Configuration", configuration);
    if (start_up_choice)
      bag_properties::SetText(bag, "DefaultConfiguration", configuration);
    if (configuration == "Apply")
      bag_properties::SetText(bag, "ActivatePage", "ProgressPage");
    sheet_ = std::make_unique<GrellSheet>(&bag, nullptr);
    ui::SetMainWindow(sheet_.get());
    ASSERT_TRUE(sheet_->Create());
  }

  // The wizard closed through its close box while a restart is requested and a driver busy,
  // the box asking for the restart answered, then the application's shut-down.
  void CloseAnsweringTheRestart(int answer) {
    Open("Deferred");
    app_->AttachEngineDriver(KYVEngineDriverPtr(new CreateKYVFileDriver));
    const KYVEngineDriverPtr driver = app_->GetEngineDriver();
    app_->restart_requested = true;
    ui::Responder::Instance().AnswerNextBox("Do you want to restart?", answer);
    sheet_->PressButton(win::PSBTN_CANCEL);
    ui::ProcessPendingEvents();
    EXPECT_TRUE(sheet_->IsEnded());
    EXPECT_EQ(Shown(), std::vector<std::string>{"box:Do you want to restart?"});
    EXPECT_EQ(app_->restart_requested, answer == win::IDYES);
    ui::SetMainWindow(nullptr);
    sheet_.reset();
    EXPECT_FALSE(win::PendingShutdownRequest());
    app_->ExitInstance();
    EXPECT_EQ(Requests(*driver).back().method, "Cancel");
  }

  GrellPage* Active() { return dynamic_cast<GrellPage*>(sheet_->GetActivePage()); }
  std::string ActiveName() { return Active() ? Active()->GetName() : std::string(); }

  // Moves to the next (previous) ready page until the page stays; the pages passed.
  std::vector<std::string> Walk(int step_kind) {
    std::vector<std::string> walk{ActiveName()};
    for (int step = 0; step < 12; ++step) {
      if (step_kind == GrellPage::kNextButton)
        sheet_->ActivateNextPage(Active());
      else
        sheet_->ActivatePreviousPage(Active());
      ui::ProcessPendingEvents();
      if (ActiveName() == walk.back())
        break;
      walk.push_back(ActiveName());
    }
    return walk;
  }

  std::unique_ptr<CGrellApp> app_;
  std::unique_ptr<GrellSheet> sheet_;
};

TEST_F(GrellSheetTest, ThePagesOfAFlowFollowByReadiness) {
  struct Case {
    const char* configuration;
    std::vector<std::string> walk;
  };
  const Case cases[] = {
      {"Server", {"WelcomePage", "MigrationMethodPage", "ProtectSourcePage", "SourceProgressPage"}},
      {"Client",
       {"WelcomePage", "MigrationMethodPage", "SelectSourcePage", "MigrationTypePage",
        "ProgressPage", "MigrationEventsPage"}},
      {"Deferred",
       {"WelcomePage", "MigrationMethodPage", "FileNamePage", "MigrationTypePage", "ProgressPage",
        "MigrationEventsPage"}},
      // Opens on the page "ActivatePage" names.
      {"Apply", {"ProgressPage", "MigrationEventsPage"}},
      // Compared exactly: no page but the two that belong to every flow is ready.
      {"client", {"WelcomePage", "MigrationMethodPage"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configuration);
    Open(c.configuration, false);
    // The file name page queues the writing of the file, which the progress page runs.
    if (std::string(c.configuration) == "Deferred") {
      bag_properties::SetText(app_->GetPropertyBag(), "KYVFileName", "C:\\walk.exe");
      LeaveNextProgressDialog();
    }
    const std::vector<std::string> forward = Walk(GrellPage::kNextButton);
    EXPECT_EQ(forward, c.walk);
    const std::vector<std::string> back = Walk(GrellPage::kBackButton);
    std::vector<std::string> expected(c.walk.rbegin(), c.walk.rend());
    if (std::string(c.configuration) == "Apply")
      expected = {"MigrationEventsPage", "ProgressPage", "MigrationMethodPage", "WelcomePage"};
    EXPECT_EQ(back, expected);
  }
}

TEST_F(GrellSheetTest, APageThatIsNotReadyIsNeverShown) {
  Open("Server");
  GrellUICommandManager& commands = app_->GetUICommandManager();
  EXPECT_TRUE(commands.Execute("ProtectSourcePage"));
  EXPECT_EQ(ActiveName(), "ProtectSourcePage");
  for (const char* page : {"FileNamePage", "SelectSourcePage", "CustomMigrationPage"}) {
    EXPECT_FALSE(commands.Execute(page)) << page;
    EXPECT_EQ(ActiveName(), "ProtectSourcePage");
  }
  EXPECT_TRUE(commands.Execute("WelcomePage"));
  EXPECT_EQ(ActiveName(), "WelcomePage");
}

TEST_F(GrellSheetTest, EscapeKeepsTheWizardAndLettersReachTheEdit) {
  Open("Deferred");
  ASSERT_TRUE(app_->GetUICommandManager().Execute("FileNamePage"));
  mfc::CWnd* edit = Active()->GetDlgItem(3753);
  ASSERT_TRUE(edit);
  ui::PressKey(edit->m_hWnd, win::VK_ESCAPE);
  ui::ProcessPendingEvents();
  EXPECT_FALSE(sheet_->IsEnded());
  ui::TypeText(edit->m_hWnd, "n");
  ui::ProcessPendingEvents();
  EXPECT_EQ(edit->GetWindowText(), "n");
  EXPECT_EQ(ActiveName(), "FileNamePage");
}

TEST_F(GrellSheetTest, ResetIsGreyedWhileMigratingAndStartsAgainOnTheWelcomePage) {
  Open("Deferred");
  // The method page starts the Deferred flow with a driver of its own.
  ASSERT_TRUE(app_->GetUICommandManager().Execute("MigrationMethodPage"));
  const KYVEngineDriverPtr before = app_->GetEngineDriver();
  EXPECT_TRUE(before->IsNamed("CreateKYVFileDriver"));
  EXPECT_EQ(Text(win::GetMenu(sheet_->m_hWnd), kHelpTopic), "&Varnell Tan Pro Help");
  // Web Update is never offered.
  EXPECT_FALSE(ui::ChooseMenuItem(sheet_->m_hWnd, kWebUpdate));

  before->GetProperties().Add(ValueProperty("IsMigrating", true, true, true));
  EXPECT_TRUE(ui::OpenedMenuItemState(sheet_->m_hWnd, GrellSheet::kResetCommand) & win::MF_GRAYED);
  EXPECT_FALSE(ui::ChooseMenuItem(sheet_->m_hWnd, GrellSheet::kResetCommand));
  EXPECT_EQ(ActiveName(), "MigrationMethodPage");

  before->GetProperties().Replace(ValueProperty("IsMigrating", false, true, true));
  ASSERT_TRUE(ui::ChooseMenuItem(sheet_->m_hWnd, GrellSheet::kResetCommand));
  EXPECT_EQ(Requests(*before).back().method, "Cancel");
  EXPECT_NE(app_->GetEngineDriver(), before);
  EXPECT_EQ(ActiveName(), "WelcomePage");
  EXPECT_EQ(bag_properties::GetText(&app_->GetPropertyBag(), "DefaultConfiguration"), "Deferred");
  // The sheet listens to the fresh driver's engine.
  EXPECT_TRUE(sheet_->IsAttached());

  ASSERT_TRUE(ui::ChooseMenuItem(sheet_->m_hWnd, kAbout));
  // The About box, which bears no caption.
  EXPECT_EQ(Shown(), std::vector<std::string>{"dialog:"});
}

TEST_F(GrellSheetTest, AltNAndEnterPressTheEnabledButtonsOfThePage) {
  Open("Deferred");
  ui::ProcessPendingEvents();
  mfc::CWnd* next = Active()->GetDlgItem(GrellPage::kNextButton);
  ASSERT_TRUE(next);
  next->EnableWindow(false);
  ui::PressKey(Active()->m_hWnd, 'N', ui::kAlt);
  ui::ProcessPendingEvents();
  EXPECT_EQ(ActiveName(), "WelcomePage");
  next->EnableWindow(true);
  ui::PressKey(Active()->m_hWnd, 'N', ui::kAlt);
  ui::ProcessPendingEvents();
  EXPECT_EQ(ActiveName(), "MigrationMethodPage");
  ui::PressKey(Active()->m_hWnd, 'B', ui::kAlt);
  ui::ProcessPendingEvents();
  EXPECT_EQ(ActiveName(), "WelcomePage");
  // Enter clicks the focused button.
  next = Active()->GetDlgItem(GrellPage::kNextButton);
  next->SetFocus();
  ui::PressKey(next->m_hWnd, win::VK_RETURN);
  ui::ProcessPendingEvents();
  EXPECT_EQ(ActiveName(), "MigrationMethodPage");
}

TEST_F(GrellSheetTest, ShiftF1ThenAClickOnAControlPopsUpItsHelp) {
  Open("Deferred");
  ASSERT_TRUE(app_->GetUICommandManager().Execute("FileNamePage"));
  ui::ProcessPendingEvents();
  mfc::CWnd* edit = Active()->GetDlgItem(3753);
  ASSERT_TRUE(edit);
  ui::ForgetWinHelpCalls();
  // The mouse rests on the page; the click comes while the help mode waits for it.
  ui::MoveMouse(Active()->m_hWnd, 5, 5);
  QTimer::singleShot(0, [edit] { ui::ClickAt(edit->m_hWnd, 3, 3); });
  ui::PressKey(Active()->m_hWnd, win::VK_F1, ui::kShift);
  ui::ProcessPendingEvents();
  std::vector<ui::WinHelpCall> calls = ui::WinHelpCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].command, win::HELP_CONTEXTPOPUP);
  EXPECT_EQ(calls[0].data, 3753u);
  EXPECT_EQ(win::GetCapture(), nullptr);

  // Escape leaves the mode without help; the Help item asks for the page's topic.
  ui::ForgetWinHelpCalls();
  QTimer::singleShot(0, [this] { ui::PressKey(Active()->m_hWnd, win::VK_ESCAPE); });
  ui::PressKey(Active()->m_hWnd, win::VK_F1, ui::kShift);
  ASSERT_TRUE(ui::ChooseMenuItem(sheet_->m_hWnd, kHelpTopic));
  calls = ui::WinHelpCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].command, win::HELP_CONTEXT);
  EXPECT_EQ(calls[0].data, 5402u);
  EXPECT_EQ(ActiveName(), "FileNamePage");
}

// The texts of a popup's items as it shows them when it opens ("-" a separator, "(off)" after a
// greyed one).
std::vector<std::string> Items(QMenu* popup) {
  emit popup->aboutToShow();
  std::vector<std::string> items;
  for (QAction* action : popup->actions())
    items.push_back(action->isSeparator()
                        ? "-"
                        : action->text().toStdString() + (action->isEnabled() ? "" : " (off)"));
  return items;
}

QAction* Item(QMenu* popup, const std::string& text) {
  for (QAction* action : popup->actions())
    if (action->text().toStdString() == text)
      return action;
  return nullptr;
}

// The menu is on the screen above the pages, and its items act.
TEST_F(GrellSheetTest, TheMenuBarStandsAboveThePagesAndItsItemsAct) {
  Open("Deferred");
  ui::ProcessPendingEvents();
  ui::WindowState* state = ui::FindWindowState(sheet_->m_hWnd);
  ASSERT_TRUE(state);
  auto* bar = qobject_cast<QMenuBar*>(state->menu_bar.data());
  ASSERT_TRUE(bar);
  EXPECT_TRUE(bar->isVisible());
  ASSERT_EQ(bar->actions().size(), 2);
  EXPECT_EQ(bar->actions()[0]->text().toStdString(), "&Actions");
  EXPECT_EQ(bar->actions()[1]->text().toStdString(), "&Help");
  QMenu* actions = bar->actions()[0]->menu();
  QMenu* help = bar->actions()[1]->menu();
  ASSERT_TRUE(actions && help);
  EXPECT_EQ(Items(actions),
            (std::vector<std::string>{"&Reset", "&Web Update (off)", "-", "&Exit"}));
  EXPECT_EQ(Items(help), (std::vector<std::string>{"&Varnell Tan Pro Help", "-", "&About"}));

  // The page begins below the bar; the sheet's client area is the page's size.
  win::RECT page{};
  Active()->GetWindowRect(&page);
  win::RECT sheet{};
  sheet_->GetWindowRect(&sheet);
  EXPECT_EQ(page.top - sheet.top, bar->height());
  win::RECT client{};
  sheet_->GetClientRect(&client);
  EXPECT_EQ(client.bottom, page.bottom - page.top);
  win::POINT origin{0, 0};
  win::ClientToScreen(sheet_->m_hWnd, &origin);
  EXPECT_EQ(origin.y, page.top);

  Item(help, "&About")->trigger();
  ui::ProcessPendingEvents();
  EXPECT_EQ(Shown(), std::vector<std::string>{"dialog:"});
  Items(actions);
  Item(actions, "&Exit")->trigger();
  ui::ProcessPendingEvents();
  EXPECT_TRUE(sheet_->IsEnded());
}

// Wherever the mouse was when the mode began, the click in the mode asks for help and is taken
// away from the button it fell on: Next does not move the page.
TEST_F(GrellSheetTest, AClickInHelpModeIsTakenAndEndsTheMode) {
  Open("Deferred");
  ui::ProcessPendingEvents();
  mfc::CWnd* next = Active()->GetDlgItem(GrellPage::kNextButton);
  ASSERT_TRUE(next && next->IsWindowEnabled());
  ui::ForgetWinHelpCalls();
  // The mouse was last seen away from the wizard.
  ui::MoveMouse(sheet_->m_hWnd, -40, -40);
  QTimer::singleShot(0, [next] { ui::ClickAt(next->m_hWnd, 3, 3); });
  // Should the click be lost, Escape ends the mode.
  QTimer::singleShot(2000, [this] { ui::PressKey(Active()->m_hWnd, win::VK_ESCAPE); });
  ui::PressKey(Active()->m_hWnd, win::VK_F1, ui::kShift);
  ui::ProcessPendingEvents();
  EXPECT_FALSE(ContextHelpMode::Instance().IsActive());
  EXPECT_EQ(ActiveName(), "WelcomePage");
  const std::vector<ui::WinHelpCall> calls = ui::WinHelpCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].command, win::HELP_CONTEXTPOPUP);
  EXPECT_EQ(calls[0].data, static_cast<win::ULONG_PTR>(GrellPage::kNextButton));
}

TEST_F(GrellSheetTest, ClosingTheWizardInHelpModeEndsTheModeAndTheSheet) {
  Open("Deferred");
  ui::ProcessPendingEvents();
  bool escaped = false;
  QTimer::singleShot(0, [this] { win::PostMessage(sheet_->m_hWnd, win::WM_CLOSE, 0, 0); });
  QTimer::singleShot(2000, [this, &escaped] {
    escaped = true;
    if (Active())
      ui::PressKey(Active()->m_hWnd, win::VK_ESCAPE);
  });
  ui::PressKey(Active()->m_hWnd, win::VK_F1, ui::kShift);
  EXPECT_FALSE(escaped);
  EXPECT_FALSE(ContextHelpMode::Instance().IsActive());
  EXPECT_TRUE(sheet_->IsEnded());
}

TEST_F(GrellSheetTest, TheEndOfTheWindowsSessionWithdrawsTheRestartAndCloses) {
  Open("Client");
  app_->AttachEngineDriver(KYVEngineDriverPtr(new ClientEngineDriver));
  ASSERT_TRUE(sheet_->IsAttached());
  app_->restart_requested = true;
  EXPECT_TRUE(sheet_->SendMessage(win::WM_QUERYENDSESSION));
  EXPECT_FALSE(app_->restart_requested);
  EXPECT_FALSE(sheet_->IsAttached());
  // The migration still runs: its status shows until it finishes, then the wizard closes.
  const StatusPtr status = app_->GetEngineDriver()->GetStatus();
  ASSERT_TRUE(status);
  status->SetFinished(false);
  LeaveNextProgressDialog();
  QTimer::singleShot(300, [status] { status->SetFinished(true); });
  sheet_->SendMessage(win::WM_ENDSESSION, win::TRUE);
  ui::ProcessPendingEvents();
  EXPECT_TRUE(status->IsFinished());
  const std::vector<ui::ShownWindow> shown = ui::Responder::Instance().Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Varnell Tan Pro");
  EXPECT_TRUE(sheet_->IsEnded());
}

TEST_F(GrellSheetTest, ALostConnectionIsToldAndResets) {
  struct Case {
    KYVEngineDriver* driver;
    const char* told;
  };
  const Case cases[] = {
      {new ClientEngineDriver, "box:You were disconnected from the source machine."},
      {new ServerEngineDriver, "box:You were disconnected from the destination machine."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    Open("Client");
    ui::Responder::Instance().Reset();
    app_->AttachEngineDriver(KYVEngineDriverPtr(c.driver));
    ASSERT_TRUE(sheet_->IsAttached());
    ASSERT_TRUE(app_->GetUICommandManager().Execute("MigrationTypePage"));
    ASSERT_EQ(Control(*app_->GetEngineDriver())->FireConnected(0), win::S_OK);
    // The event's thread went on; the box and the reset come from the UI thread's queue.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ActiveName() != "WelcomePage" && std::chrono::steady_clock::now() < deadline) {
      ui::ProcessPendingEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(Shown(), std::vector<std::string>{c.told});
    EXPECT_EQ(ActiveName(), "WelcomePage");
  }
}

TEST_F(GrellSheetTest, ARestartDeclinedAtTheCloseIsWithdrawn) {
  CloseAnsweringTheRestart(win::IDNO);
  EXPECT_FALSE(win::PendingShutdownRequest());
}

TEST_F(GrellSheetTest, ARestartConfirmedAtTheCloseRebootsTheMachineAfterTheShutDown) {
  // The machine's user holds the shut-down privilege without having it enabled.
  // (Last of the suite: the machine keeps the reboot it records.)
  CloseAnsweringTheRestart(win::IDYES);
  EXPECT_EQ(win::PendingShutdownRequest(), win::EWX_REBOOT);
}

}  // namespace
