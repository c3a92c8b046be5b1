// The migration events page on the engine double: the engine's events in the list while the
// page shows, Done, and the list let go of the engine when the page is left.
#include "wizard/ui/pages/migration_events_page.h"

#include "platform/ui/user.h"
#include "shared/request/talvora_xml_interface.h"
#include "wizard/ui/pages/tests/pages_fixture.h"

namespace {

using Control = IKYVEngineDoubleControl;

std::string Event(const std::string& number, const std::string& type, const std::string& path) {
  return "<Event><Name>" + number + "</Name><Type>" + type + "</Type><Path>" + path +
         "</Path><Message>message " + number + "</Message></Event>";
}

class MigrationEventsPageTest : public pages_testing::PagesTest {
 protected:
  void OpenApply() {
    Open([](ValuePropertyManager& bag) {
      bag_properties::SetText(bag, "Configuration", "Apply");
      bag_properties::SetText(bag, "DefaultConfiguration", "Apply");
    });
    app_->AttachEngineDriver(KYVEngineDriverPtr());
  }
  MigrationEventsPage& Page() { return *dynamic_cast<MigrationEventsPage*>(Active()); }
};

TEST_F(MigrationEventsPageTest, TheEngineEventsShowUntilThePageIsLeft) {
  OpenApply();
  Script(*app_->GetEngineDriver(), "GetEvents", Control::kResponse,
         Event("2", "Warning", "C:\\Data\\a.txt") + Event("1", "Error", "C:\\Data\\b &amp; c.txt"));
  ASSERT_TRUE(Show("MigrationEventsPage"));
  TalvoraAXListControl& list = Page().GetEventsList();
  EXPECT_EQ(list.CountList(0, ""), 2);
  EXPECT_EQ(list.GetTranslator().Get(), app_->GetEngineDriver()->GetXMLInterface().Get());
  EXPECT_FALSE(Enabled(GrellPage::kBackButton));
  EXPECT_FALSE(Enabled(GrellPage::kNextButton));
  EXPECT_TRUE(Enabled(GrellPage::kFinishButton));
  EXPECT_EQ(Text(GrellPage::kFinishButton), "&Done");
  EXPECT_EQ(win::GetForegroundWindow(), sheet_->m_hWnd);
  screen_.Shot(sheet_->m_hWnd, "events");
  // Reset leaves the page: the list lets go of the engine before the driver is replaced.
  sheet_->OnReset();
  EXPECT_FALSE(list.GetTranslator());
}

TEST_F(MigrationEventsPageTest, WithoutEventsTheListSaysSo) {
  OpenApply();
  ASSERT_TRUE(Show("MigrationEventsPage"));
  EXPECT_EQ(Page().GetEventsList().CountList(0, ""), 0);
  screen_.Shot(sheet_->m_hWnd, "no-events");
}

TEST_F(MigrationEventsPageTest, DoneClosesTheWizardAfterTheRestartQuestion) {
  OpenApply();
  ASSERT_TRUE(Show("MigrationEventsPage"));
  app_->restart_requested = true;
  ui::Responder::Instance().AnswerNextBox("Do you want to restart?", win::IDYES);
  Press(GrellPage::kFinishButton);
  ui::ProcessPendingEvents();
  EXPECT_TRUE(sheet_->IsEnded());
  EXPECT_TRUE(app_->restart_requested);
  ASSERT_FALSE(Shown().empty());
  EXPECT_EQ(Shown().back().rfind("box:", 0), 0u);
}

}  // namespace
