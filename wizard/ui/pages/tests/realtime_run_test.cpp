// A Real-Time migration through the wizard's pages against the real engine, one process per
// machine, both running at once: on source-xp "/SERVER" sets a password and waits; on dest-xp
// "/CLIENT" finds the source by discovery, gives the password, migrates and shows the summary.
// Cancelling the source then disconnects the destination, which says so and starts again. Every
// page shown is saved as a screenshot.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/machine/machine_root.h"
#include "platform/net/machine_network.h"
#include "platform/ui/input.h"
#include "platform/ui/responder.h"
#include "platform/ui/user.h"
#include "tools/kyvengine/tests/migrated_state.h"
#include "wizard/ui/pages/protect_source_page.h"
#include "wizard/ui/pages/source_progress_page.h"
#include "wizard/ui/pages/tests/wizard_run_side.h"

namespace {

// The side a run of this program plays; the side tests skip without it.
constexpr char kSideVariable[] = "VRNL_REALTIME_RUN_SIDE";
constexpr char kPassword[] = "Secret";
constexpr char kPasswordPrompt[] = "Enter Password";
constexpr int kPromptEdit = 3741;
constexpr char kAskDisconnect[] = "Another machine is currently connected";
constexpr char kDisconnected[] = "box:You were disconnected from the source machine.";

// What the sides tell their starter.
constexpr char kWaiting[] = "waiting";
constexpr char kReady[] = "ready";
constexpr char kConnected[] = "connected ";
constexpr char kComplete[] = "complete";
constexpr char kCancelled[] = "cancelled";
constexpr char kWelcome[] = "welcome";
// What the starter tells them.
constexpr char kFinish[] = "finish";
constexpr char kCancel[] = "cancel";
constexpr char kEnd[] = "end";

class RealTimeRunSide : public pages_testing::WizardRunSide {
 protected:
  RealTimeRunSide() : WizardRunSide(kSideVariable, "RealTimeRunTest") {}

  void Type(int edit, const std::string& text) {
    ui::TypeText(Active()->GetDlgItem(edit)->m_hWnd, text);
    ui::ProcessPendingEvents();
  }
};

TEST_F(RealTimeRunSide, Source) {
  Start("/SERVER");
  ASSERT_EQ(ActiveName(), "WelcomePage");
  Shoot();
  Press(GrellPage::kNextButton);
  ASSERT_EQ(ActiveName(), "MigrationMethodPage");
  Shoot();
  Press(GrellPage::kNextButton);
  ASSERT_EQ(ActiveName(), "ProtectSourcePage");
  Type(ProtectSourcePage::kPasswordEdit, kPassword);
  Type(ProtectSourcePage::kConfirmationEdit, kPassword);
  Shoot();
  Press(ProtectSourcePage::kSetButton);
  ASSERT_EQ(ActiveName(), "SourceProgressPage");
  auto* page = dynamic_cast<SourceProgressPage*>(Active());
  ASSERT_TRUE(page);
  EXPECT_EQ(Text(SourceProgressPage::kConnectionText), "Waiting...");
  Shoot();
  Tell(kWaiting);

  ASSERT_TRUE(PumpUntil([page] { return page->IsConnectedToDestination(); }, kPeerWait));
  Tell(kConnected + Text(SourceProgressPage::kConnectionText));
  EXPECT_EQ(ProgressRow(), "- Connected");
  Shoot();

  // Cancel asks first; Yes ends the server, and the destination hears the connection go.
  AwaitInstruction(kCancel);
  ui::Responder::Instance().AnswerNextBox(kAskDisconnect, win::IDYES);
  Press(GrellPage::kFinishButton);
  const auto boxes = [] {
    std::vector<ui::ShownWindow> shown;
    for (const ui::ShownWindow& window : ui::Responder::Instance().Shown())
      if (window.message_box)
        shown.push_back(window);
    return shown;
  };
  ASSERT_TRUE(PumpUntil([&] { return !boxes().empty(); }, kPeerWait));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text.rfind(kAskDisconnect, 0), 0u) << boxes()[0].text;
  EXPECT_EQ(boxes()[0].answer, win::IDYES);
  EXPECT_FALSE(page->IsAttached());
  Tell(kCancelled);
  // This process, whose end would end the connection too, stays until the destination was told.
  AwaitInstruction(kEnd);
}

TEST_F(RealTimeRunSide, Destination) {
  Start("/CLIENT");
  ASSERT_EQ(ActiveName(), "WelcomePage");
  Shoot();
  Press(GrellPage::kNextButton);
  ASSERT_EQ(ActiveName(), "MigrationMethodPage");
  Shoot();
  Tell(kReady);

  // Finish finds the source, which asks for its password; the tasks run behind the progress
  // dialog, and the migration starts on the progress page.
  AwaitInstruction(kFinish);
  ui::Responder::Instance().OnNextDialog(kPasswordPrompt, [](win::HWND prompt) {
    win::SetDlgItemText(prompt, kPromptEdit, kPassword);
    ui::PressButton(prompt, win::IDOK);
  });
  wizard_testing::WizardScreen::LeaveNextProgressDialog();
  Press(GrellPage::kFinishButton);
  ASSERT_EQ(ActiveName(), "ProgressPage") << app_->GetTaskRunner().GetMessage();
  Shoot();
  WaitForTheEnd();
  ExpectTheEnginesEvents();
  // The sample machines' migration has nothing to report.
  EXPECT_EQ(SummaryRows(), 0);
  Shoot();
  Tell(kComplete);

  // The source disconnects: the wizard says so and starts again from its welcome page.
  ASSERT_TRUE(PumpUntil([this] { return ActiveName() == "WelcomePage"; }, kPeerWait));
  Shoot();
  EXPECT_EQ(wizard_testing::WizardScreen::Shown(),
            (std::vector<std::string>{std::string("dialog:") + kPasswordPrompt, kDisconnected}));
  Tell(kWelcome);
}

class RealTimeRunTest : public pages_testing::WizardRunTest {
 protected:
  RealTimeRunTest() : WizardRunTest(kSideVariable, "RealTimeRunSide") {}

  // The address of the machine at `root`, which becomes this process's current machine.
  static std::string AddressOf(const std::filesystem::path& root) {
    machine::SetCurrentRoot(root);
    return win::net::DottedText(win::net::MachineAddress());
  }
  // Reads the side's lines up to its marker; that line, empty when the side ended first or the
  // wait ran out.
  static std::string Told(engine_testing::ProgramRun& side, const std::string& marker) {
    const std::string line = wizard_testing::StarterLine::kMarker + marker;
    if (!side.WaitFor(line))
      return std::string();
    return side.Lines().back();
  }
  static void ExpectEnded(engine_testing::ProgramRun& side) {
    EXPECT_EQ(side.Wait(), 0) << side.Output();
    EXPECT_EQ(side.Output().find("[  SKIPPED ]"), std::string::npos) << side.Output();
  }
};

TEST_F(RealTimeRunTest, TheDestinationFindsTheSourceMigratesAndLearnsOfTheDisconnection) {
  ASSERT_TRUE(MakeWizardMachines("vrnl-realtime-run-"));
  ASSERT_NO_FATAL_FAILURE(PrepareRealTime(TcpPort()));
  const std::string destination_address = AddressOf(Destination());

  const auto source = StartSide(Source(), "Source");
  const auto destination = StartSide(Destination(), "Destination");
  ASSERT_FALSE(Told(*source, kWaiting).empty()) << source->Output();
  ASSERT_FALSE(Told(*destination, kReady).empty()) << destination->Output();

  destination->Send(kFinish);
  ASSERT_FALSE(Told(*destination, kComplete).empty()) << destination->Output();
  EXPECT_EQ(Told(*source, kConnected), std::string(wizard_testing::StarterLine::kMarker) +
                                           kConnected + "Connected to destination: DEST-PC, " +
                                           destination_address)
      << source->Output();

  source->Send(kCancel);
  EXPECT_FALSE(Told(*source, kCancelled).empty()) << source->Output();
  EXPECT_FALSE(Told(*destination, kWelcome).empty()) << destination->Output();
  source->Send(kEnd);
  ExpectEnded(*destination);
  ExpectEnded(*source);
  kyvengine_testing::ExpectMigrated(Source(), Destination(), true);
}

}  // namespace
