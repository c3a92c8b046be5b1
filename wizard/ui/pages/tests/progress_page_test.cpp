// The progress page on the engine double's status: the steps tick one a poll, the status's
// events end the page on "Complete" or "Aborted", Cancel asks only while the engine migrates,
// and a refused start is told instead of polling for ever.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/ui/animate_ctrl.h"
#include "wizard/driver/kyv_engine_driver.h"
#include "wizard/ui/pages/progress_page.h"
#include "wizard/ui/pages/tests/pages_fixture.h"

namespace {

using Row = MigrationStatusInfo::Row;
using Control = IKYVEngineDoubleControl;

constexpr int kDescriptionText = 3757;

class ProgressPageTest : public pages_testing::PagesTest {
 protected:
  // A Deferred migration whose tasks ran, on the progress page; the clip ships beside the
  // program.
  void OpenProgress() {
    const std::filesystem::path graphics = Host(pages_testing::kProgramFolder) / "Graphics";
    std::filesystem::create_directories(graphics);
    std::filesystem::copy_file(VRNL_BIN_DIR "/Graphics/KYV Create.avi", graphics / "KYV Create.avi",
                               std::filesystem::copy_options::overwrite_existing);
    Open([](ValuePropertyManager& bag) {
      bag_properties::SetText(bag, "DefaultConfiguration", "Deferred");
    });
    ASSERT_TRUE(Show("MigrationMethodPage"));
    app_->GetTaskRunner().Clear();
    ShowProgress();
  }
  void ShowProgress() {
    ASSERT_TRUE(Show("ProgressPage"));
    page_ = dynamic_cast<ProgressPage*>(Active());
    ASSERT_TRUE(page_);
  }
  int StepsReached() {
    int reached = 0;
    for (int step = 0; step < 4; ++step)
      reached += page_->IsStepReached(step) ? 1 : 0;
    return reached;
  }
  void Poll() { page_->SendMessage(ProgressPage::kPollMessage); }

  ProgressPage* page_ = nullptr;
};

TEST_F(ProgressPageTest, StartsTheMigrationAndTicksOneStepAPoll) {
  OpenProgress();
  const std::vector<Received> received = Requests(*app_->GetEngineDriver());
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.back().method, "StartMigrating");
  EXPECT_EQ(Children(received.back()), std::vector<std::string>{"Wait=false"});
  EXPECT_EQ(Row(Row::kProgressValue), "- Migrating");
  EXPECT_FALSE(Enabled(GrellPage::kNextButton));
  EXPECT_FALSE(Enabled(GrellPage::kBackButton));
  EXPECT_EQ(Text(GrellPage::kFinishButton), "&Cancel");
  EXPECT_TRUE(win::SendMessage(Item(ProgressPage::kAnimation)->m_hWnd, win::ACM_ISPLAYING, 0, 0));

  page_->GetStatus()->SetPercentComplete(100.0);
  for (int poll = 1; poll <= 4; ++poll) {
    Poll();
    EXPECT_EQ(StepsReached(), poll);
  }
  Poll();
  EXPECT_EQ(StepsReached(), 4);
  screen_.Shot(sheet_->m_hWnd, "steps");
}

TEST_F(ProgressPageTest, TheStatusEventsEndThePage) {
  struct Case {
    bool cancel;
    const char* row;
    // The summary's description: a cancelled migration is not called complete.
    const char* description;
  };
  const char kInformation[] = "Information about the migration is available below.";
  const std::string complete = std::string("The migration is complete. ") + kInformation;
  for (const Case& c :
       {Case{true, "- Aborted", kInformation}, Case{false, "- Complete", complete.c_str()}}) {
    SCOPED_TRACE(c.row);
    OpenProgress();
    const StatusPtr status = page_->GetStatus();
    if (c.cancel)
      status->SetCancelled(true);
    status->SetFinished(true);
    // The events reach the page as messages; the next poll ends it.
    EXPECT_TRUE(PumpUntil([&] { return ActiveName() == "MigrationEventsPage"; }));
    EXPECT_EQ(Row(Row::kProgressValue), c.row);
    EXPECT_EQ(Text(kDescriptionText), c.description);
  }
}

TEST_F(ProgressPageTest, CancelAsksOnlyWhileTheEngineMigrates) {
  OpenProgress();
  const StatusPtr status = page_->GetStatus();
  // Nothing migrates (the engine's run ended): no question; the wait for the status to finish is
  // shown until it does.
  app_->GetEngineDriver()->GetProperties().RemoveByName("IsMigrating");
  ui::Responder::Instance().OnNextDialog(wizard_testing::WizardScreen::kTitle,
                                         [status](win::HWND) { status->SetFinished(true); });
  Press(GrellPage::kFinishButton);
  EXPECT_EQ(Shown(), std::vector<std::string>{});
  EXPECT_TRUE(status->IsCancelled());
  EXPECT_EQ(ActiveName(), "MigrationEventsPage");
  EXPECT_EQ(Row(Row::kProgressValue), "- Aborted");

  // Started, the driver reports the run under way.
  OpenProgress();
  ASSERT_TRUE(app_->GetEngineDriver()->IsMigrating());
  ui::Responder::Instance().Reset();
  ui::Responder::Instance().AnswerNextBox("stop migration", win::IDNO);
  EXPECT_FALSE(page_->CanCancel());
  EXPECT_FALSE(page_->GetStatus()->IsCancelled());
  ui::Responder::Instance().AnswerNextBox("stop migration", win::IDYES);
  EXPECT_TRUE(page_->CanCancel());
  EXPECT_EQ(Row(Row::kProgressValue), "- Cancelling...");
  // Asked again, the status is cancelled already: no second question.
  EXPECT_TRUE(page_->CanCancel());
  EXPECT_EQ(Shown(), (std::vector<std::string>{"box:Are you sure you want to stop migration?",
                                               "box:Are you sure you want to stop migration?"}));
  const std::vector<ui::ShownWindow> boxes = ui::Responder::Instance().Shown();
  EXPECT_EQ(boxes.back().icon, static_cast<win::UINT>(win::MB_ICONQUESTION));
}

// Cancel asked while the run ends: the answer comes when the summary shows already; the run
// completed, so the summary keeps "Complete" and its Done button.
TEST_F(ProgressPageTest, ARunThatEndsWhileCancelIsAskedStaysComplete) {
  OpenProgress();
  ASSERT_TRUE(app_->GetEngineDriver()->IsMigrating());
  const StatusPtr status = page_->GetStatus();
  ui::Responder::Instance().AnswerNextBox("stop migration", win::IDYES, [&] {
    status->SetFinished(true);
    EXPECT_TRUE(PumpUntil([&] { return ActiveName() == "MigrationEventsPage"; }));
  });
  Press(GrellPage::kFinishButton);
  EXPECT_EQ(ActiveName(), "MigrationEventsPage");
  EXPECT_FALSE(status->IsCancelled());
  EXPECT_EQ(Row(Row::kProgressValue), "- Complete");
  EXPECT_TRUE(Enabled(GrellPage::kFinishButton));
  EXPECT_EQ(Text(GrellPage::kFinishButton), "&Done");
}

TEST_F(ProgressPageTest, ARefusedStartIsToldAndEndsOnAborted) {
  Open([](ValuePropertyManager& bag) {
    bag_properties::SetText(bag, "DefaultConfiguration", "Deferred");
  });
  ASSERT_TRUE(Show("MigrationMethodPage"));
  app_->GetTaskRunner().Clear();
  Script(*app_->GetEngineDriver(), "StartMigrating", Control::kFault, "5", "denied");
  ASSERT_TRUE(Show("ProgressPage"));
  EXPECT_EQ(ActiveName(), "MigrationEventsPage");
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].rfind("box:Failed to start the migration: ", 0), 0u) << Shown()[0];
  EXPECT_EQ(Row(Row::kProgressValue), "- Aborted");
}

TEST_F(ProgressPageTest, TasksThatFailCloseTheWizardWithoutStarting) {
  Open([](ValuePropertyManager& bag) {
    bag_properties::SetText(bag, "DefaultConfiguration", "Deferred");
  });
  ASSERT_TRUE(Show("MigrationMethodPage"));
  // Without a file name the flow's first task fails (the runner tells nothing of it).
  app_->GetPropertyBag().RemoveByName("KYVFileName");
  LeaveNextProgressDialog();
  ShowProgress();
  EXPECT_TRUE(PumpUntil([&] { return sheet_->IsEnded(); }));
  for (const Received& request : Requests(*app_->GetEngineDriver()))
    EXPECT_NE(request.method, "StartMigrating");
}

TEST_F(ProgressPageTest, WithoutItsClipThePageStillRuns) {
  std::filesystem::remove_all(Host(pages_testing::kProgramFolder) / "Graphics");
  Open([](ValuePropertyManager& bag) {
    bag_properties::SetText(bag, "DefaultConfiguration", "Deferred");
  });
  ASSERT_TRUE(Show("MigrationMethodPage"));
  app_->GetTaskRunner().Clear();
  ShowProgress();
  EXPECT_FALSE(win::SendMessage(Item(ProgressPage::kAnimation)->m_hWnd, win::ACM_ISPLAYING, 0, 0));
  page_->GetStatus()->SetPercentComplete(30.0);
  Poll();
  EXPECT_EQ(StepsReached(), 1);
}

}  // namespace
