// The list of found machines: the first machine selected, rows that own their machine's record,
// and sorting by a header click that toggles and ignores letter case.
#include "wizard/ui/machine_browser_list_ctrl.h"

#include <string>
#include <vector>

#include "platform/ui/common_controls.h"
#include "platform/ui/input.h"
#include "wizard/ui/tests/wizard_ui_fixture.h"

namespace {

class MachineBrowserListCtrlTest : public wizard_ui_testing::WizardUiTest {
 protected:
  void SetUp() override {
    WizardUiTest::SetUp();
    ASSERT_TRUE(list_.Create(win::WS_CHILD | win::WS_VISIBLE | win::LVS_REPORT |
                                 win::LVS_SINGLESEL | win::LVS_SHOWSELALWAYS,
                             win::RECT{0, 0, 420, 160}, Host(420, 160), 3758));
    list_.InitializeColumns();
  }
  void TearDown() override {
    list_.DestroyWindow();
    WizardUiTest::TearDown();
  }

  std::vector<std::string> Column(int column) {
    std::vector<std::string> texts;
    for (int row = 0; row < list_.GetItemCount(); ++row)
      texts.push_back(list_.GetItemText(row, column));
    return texts;
  }
  void ClickHeader(int column) {
    mfc::CHeaderCtrl* header = list_.GetHeaderCtrl();
    win::RECT rect{};
    ASSERT_TRUE(header && header->GetItemRect(column, &rect));
    ui::ClickAt(header->m_hWnd, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    ui::ProcessPendingEvents();
  }

  MachineBrowserListCtrl list_;
};

TEST_F(MachineBrowserListCtrlTest, TheFirstMachineIsSelectedAndEveryReportIsARow) {
  EXPECT_EQ(list_.GetSelectedAddress(), "");
  EXPECT_FALSE(list_.GetSelectedInstallNeeded());
  EXPECT_EQ(list_.AddMachine("SOURCE-XP", "127.0.0.2", "Windows XP", false, false), 0);
  EXPECT_EQ(list_.AddMachine("OLD-98", "127.0.0.3", "Windows 98", false, true), 1);
  // A machine reported as found and as needing the program is listed once for each report.
  EXPECT_EQ(list_.AddMachine("OLD-98", "127.0.0.3", "Windows 98", false, false), 2);
  EXPECT_EQ(list_.GetSelectedIndex(), 0);
  EXPECT_EQ(list_.GetSelectedName(), "SOURCE-XP");
  EXPECT_EQ(list_.GetSelectedAddress(), "127.0.0.2");
  EXPECT_FALSE(list_.GetSelectedInstallNeeded());
  list_.SetItemState(1, win::LVIS_SELECTED, win::LVIS_SELECTED);
  EXPECT_EQ(list_.GetSelectedName(), "OLD-98");
  EXPECT_TRUE(list_.GetSelectedInstallNeeded());
  EXPECT_EQ(Column(2), (std::vector<std::string>{"Windows XP", "Windows 98", "Windows 98"}));
  list_.AutoSizeColumns();
  EXPECT_GT(list_.GetColumnWidth(0), 20);
  Shot(Host()->m_hWnd, "machines");
  EXPECT_TRUE(list_.DeleteAllItems());
  EXPECT_EQ(list_.GetSelectedAddress(), "");
  // Once empty, the next machine is selected again.
  list_.AddMachine("B", "127.0.0.4", "Windows 2000", false, false);
  EXPECT_EQ(list_.GetSelectedAddress(), "127.0.0.4");
}

TEST_F(MachineBrowserListCtrlTest, AHeaderClickSortsTogglesAndIgnoresCase) {
  list_.AddMachine("beta", "127.0.0.9", "Windows 98", false, false);
  list_.AddMachine("Gamma", "127.0.0.10", "Windows XP", false, false);
  list_.AddMachine("Alpha", "127.0.0.2", "Windows 2000", false, false);
  ClickHeader(0);
  EXPECT_TRUE(list_.IsSortAscending());
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Alpha", "beta", "Gamma"}));
  ClickHeader(0);
  EXPECT_FALSE(list_.IsSortAscending());
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Gamma", "beta", "Alpha"}));
  // Another column starts ascending; addresses compare as text.
  ClickHeader(1);
  EXPECT_EQ(list_.GetSortColumn(), 1);
  EXPECT_EQ(Column(1), (std::vector<std::string>{"127.0.0.10", "127.0.0.2", "127.0.0.9"}));
  // The rows kept their machines: the selected row is still the first one found.
  EXPECT_EQ(list_.GetSelectedName(), "beta");
}

}  // namespace
