#include "wizard/ui/migration_status_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/dc.h"
#include "shared/ui/window_helpers.h"
#include "wizard/ui/talvora_static_control.h"
#include "wizard/ui/tests/wizard_ui_fixture.h"

namespace {

using MigrationStatusInfoTest = wizard_ui_testing::WizardUiTest;

TEST_F(MigrationStatusInfoTest, ServerColumnReadsTopToBottom) {
  MigrationStatusInfo status;
  mfc::CWnd* sheet = Host(200, 200);
  status.Create(sheet);
  // The values the sheet sets for a real-time source.
  status.SetText(MigrationStatusInfo::kMethodValue, 8001);
  status.SetText(MigrationStatusInfo::kTypeValue, 1105);
  status.SetText(MigrationStatusInfo::kProgressValue, 1106);
  status.Show(true, sheet);
  ui::ProcessPendingEvents();  // the sheet has painted itself
  status.SetHighlighted(MigrationStatusInfo::kMethodLabel, true);
  status.Redraw();

  const std::vector<std::string> expected = {
      "Migration Status", "Migration Method",   "- Real-Time", "Migration Type",
      "- Not Applicable", "Migration Progress", "- Waiting",   "Migration Summary"};
  int previous_bottom = 0;
  for (int row = 0; row < MigrationStatusInfo::kRowCount; ++row) {
    GrellStatic* control = status.GetRowControl(row);
    ASSERT_TRUE(control);
    EXPECT_EQ(control->GetText(), expected[static_cast<std::size_t>(row)]);
    EXPECT_TRUE(control->IsWindowVisible());
    win::RECT rect = GetWindowRectInParent(control->m_hWnd);
    EXPECT_GE(rect.top, previous_bottom) << row;
    EXPECT_EQ(rect.left, row == 0 ? 8 : 20) << row;
    previous_bottom = rect.bottom;
  }
  // The heading is a point larger: a line of 11-point Arial, higher than a value's.
  win::RECT heading = GetWindowRectInParent(status.GetRowControl(0)->m_hWnd);
  mfc::CDC dc;
  dc.CreateCompatibleDC(nullptr);
  mfc::CFont eleven;
  eleven.CreatePointFont(110, "Arial", &dc);
  dc.SelectObject(&eleven);
  EXPECT_EQ(heading.bottom - heading.top, dc.GetTextExtent("Migration Status").cy);
  win::RECT value = GetWindowRectInParent(status.GetRowControl(2)->m_hWnd);
  EXPECT_GT(heading.bottom - heading.top, value.bottom - value.top);

  // The step mark stands left of the method label, drawn on the sheet.
  QImage shot = Shot(sheet->m_hWnd, "server");
  win::RECT label = GetWindowRectInParent(status.GetRowControl(1)->m_hWnd);
  int marks = 0;
  for (int y = label.top; y < label.bottom + 2; ++y)
    for (int x = 0; x < label.left; ++x)
      marks += (shot.pixel(x, y) & 0xFFFFFF) == (qRgb(0, 128, 0) & 0xFFFFFF);
  EXPECT_GT(marks, 0);

  // A value that starts with '-' already is kept as it is.
  status.SetText(MigrationStatusInfo::kProgressValue, 1113);
  EXPECT_EQ(status.GetRowControl(MigrationStatusInfo::kProgressValue)->GetText(),
            "-This must be lengthy");
}

TEST_F(MigrationStatusInfoTest, MarksAndOwnersChangeWithoutNewControls) {
  // The pages outlive the status information shown on them.
  mfc::CWnd first_page, next_page;
  MigrationStatusInfo status;
  status.Create(Host());
  status.SetHighlighted(5, true);
  status.SetHighlighted(5, true);
  status.SetHighlighted(3, true);
  status.SetHighlighted(5, false);
  EXPECT_EQ(status.GetMarkedRows(), std::vector<int>{3});

  first_page.CreateEx(0, nullptr, "First", win::WS_CHILD, win::RECT{0, 0, 10, 10}, Host(), 1);
  next_page.CreateEx(0, nullptr, "Next", win::WS_CHILD, win::RECT{0, 0, 10, 10}, Host(), 2);
  std::vector<win::HWND> windows;
  for (int row = 0; row < MigrationStatusInfo::kRowCount; ++row)
    windows.push_back(status.GetRowControl(row)->m_hWnd);

  status.Show(true, &first_page);
  status.Show(false, &first_page);
  EXPECT_FALSE(status.IsVisible());
  status.Show(true, &next_page);
  EXPECT_TRUE(status.IsVisible());
  for (int row = 0; row < MigrationStatusInfo::kRowCount; ++row) {
    GrellStatic* control = status.GetRowControl(row);
    EXPECT_EQ(control->m_hWnd, windows[static_cast<std::size_t>(row)]);
    EXPECT_EQ(control->GetOwner(), &next_page);
    EXPECT_TRUE(control->IsWindowVisible());
  }

  status.DestroyControls();
  EXPECT_FALSE(status.IsVisible());
  EXPECT_FALSE(status.GetRowControl(0));
  EXPECT_FALSE(win::IsWindow(windows[0]));
}

// The texts are drawn again at each redraw over what they drew before: a line that does not
// erase must not grow heavier, its smoothed edges darker, each time it is drawn again.
TEST_F(MigrationStatusInfoTest, RedrawingTheColumnLeavesItsTextsAsTheyWere) {
  MigrationStatusInfo status;
  mfc::CWnd* sheet = Host(200, 200);
  status.Create(sheet);
  status.SetText(MigrationStatusInfo::kMethodValue, 8001);
  status.Show(true, sheet);
  ui::ProcessPendingEvents();
  status.Redraw();
  const QImage once = Shot(sheet->m_hWnd, "once");
  for (int again = 0; again < 5; ++again)
    status.Redraw();
  EXPECT_EQ(Shot(sheet->m_hWnd, "six_times"), once);
}

}  // namespace
