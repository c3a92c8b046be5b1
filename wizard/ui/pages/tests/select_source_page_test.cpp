// The source selection page on the engine double, with two sample machines answering the
// page's discovery from processes of their own.
#include "wizard/ui/pages/select_source_page.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "engine/network/tests/netpeer_process.h"
#include "platform/machine/machine_root.h"
#include "platform/net/machine_network.h"
#include "wizard/core/grell_migration_setup.h"
#include "wizard/driver/finder/machine_finder_clients.h"
#include "wizard/driver/kyv_destination_driver.h"
#include "wizard/ui/pages/tests/pages_fixture.h"

namespace {

using network_testing::Peer;

// Gives a port from 24000 to 25995 in steps of 5: process id 1234 leaves 34, so 24170. The id does
// not change during a run, so the peers' command lines and the scripted engine option get the same
// number, while test processes running side by side mostly get different ones.
int Port() {
  return 24000 + static_cast<int>(::getpid() % 400) * 5;
}

class SelectSourcePageTest : public pages_testing::PagesTest {
 protected:
  // Hides the base's static function of the same name, so that one has to be called here, and
  // first, because machine_ is used right after it. The locator is registered once for the suite.
  static void SetUpTestSuite() {
    PagesTest::SetUpTestSuite();
    ASSERT_TRUE(machine_->RegisterComponent("KYVMachineLocator"));
  }

  // The wizard of a Real-Time destination whose connection is prepared, as the method page
  // leaves it, with the engine's discovery options.
  void OpenDestination() {
    Open([](ValuePropertyManager& bag) {
      bag_properties::SetText(bag, "Configuration", "Client");
      bag_properties::SetText(bag, "DefaultConfiguration", "Client");
    });
    // Comes before the script: the application has no driver until a flow attaches one, and the
    // scripted answer belongs to the driver attached here.
    GrellMigrationSetup(app_->GetPropertyBag(), app_->GetTaskRunner()).SetUpRealTimeDestination();
    // The port and version have to agree with the peers' --port and --version arguments for the
    // search to reach them.
    Script(*app_->GetEngineDriver(), "GetOption", Control::kResponse,
           "<Option><Name>UDP Port</Name><Type>INTEGER</Type><Value>" + std::to_string(Port()) +
               "</Value></Option><Option><Name>NetworkVersion</Name><Type>INTEGER</Type>"
               "<Value>1</Value></Option>");
  }
  // Usable only while the selection page is the active one, since on another page the cast gives
  // null.
  SelectSourcePage& Page() { return *dynamic_cast<SelectSourcePage*>(Active()); }
  // Pumps the page's messages until the list holds `rows` rows or ten seconds passed.
  bool WaitForRows(int rows) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // More rows than asked for also end the wait, and the count is read before the clock, so a
    // list that is already full succeeds at once.
    while (Page().GetMachineList().GetItemCount() < rows) {
      if (std::chrono::steady_clock::now() > end)
        return false;
      ui::ProcessPendingEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  // The address is read for the process's current machine, so the root is switched for the call
  // and then put back; otherwise the wizard under test would go on as the peer's machine.
  static std::string AddressOf(const std::filesystem::path& root) {
    const std::filesystem::path current = machine::CurrentRoot();
    machine::SetCurrentRoot(root);
    const std::string address = win::net::DottedText(win::net::MachineAddress());
    machine::SetCurrentRoot(current);
    return address;
  }

  using Control = IKYVEngineDoubleControl;
};

TEST_F(SelectSourcePageTest, TwoAnsweringMachinesAreListedAndNextConnectsToTheFirst) {
  network_testing::TwoMachines machines("vrnl-select-source");
  for (const auto& root : {machines.Source(), machines.Destination()}) {
    // VRNL_MACHINE selects the machine whose registration regsvr32 changes, so each peer's machine
    // gets the locator; the quotes keep a path with spaces in one word.
    const std::string command = "VRNL_MACHINE='" + root.string() +
                                "' '" VRNL_BIN_DIR "/regsvr32' /s 'Z:" VRNL_COMPONENTS_DIR
                                "/KYVMachineLocator.so'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  const std::string options =
      " --port " + std::to_string(Port()) + " --version 1 --count 1 --linger 1000";
  Peer source(machines.Source(), "wait" + options, "locatorpeer");
  Peer other(machines.Destination(), "wait" + options, "locatorpeer");
  // Both peers report that they are up before the page opens, so its search cannot start ahead of
  // them.
  ASSERT_EQ(source.ReadLine(), "started");
  ASSERT_EQ(other.ReadLine(), "started");
  OpenDestination();
  ASSERT_TRUE(Show("SelectSourcePage"));
  ASSERT_TRUE(WaitForRows(2));
  MachineBrowserListCtrl& list = Page().GetMachineList();
  EXPECT_EQ(list.GetSelectedIndex(), 0);
  EXPECT_TRUE(Enabled(GrellPage::kNextButton));
  EXPECT_TRUE(Enabled(GrellPage::kFinishButton));
  // The peers may answer in either order, so the source's address is looked for in both rows.
  const std::vector<std::string> addresses{list.GetItemText(0, 1), list.GetItemText(1, 1)};
  EXPECT_NE(std::find(addresses.begin(), addresses.end(), AddressOf(machines.Source())),
            addresses.end());
  EXPECT_EQ(list.GetItemText(0, 2), "Windows XP");
  screen_.Shot(sheet_->m_hWnd, "select-source");

  const std::string chosen = list.GetSelectedAddress();
  const KYVEngineDriverPtr driver = app_->GetEngineDriver();
  // The refused connection keeps the wizard on this page, where the stored choice and the request
  // can be checked.
  Script(*driver, "CreateClient", Control::kFault, "1225", "refused");
  Press(GrellPage::kNextButton);
  // The prepared destination stays; the choice is stored and the connection tried.
  EXPECT_EQ(app_->GetEngineDriver(), driver);
  EXPECT_EQ(Property("IpAddress"), chosen);
  EXPECT_FALSE(bag_properties::GetBoolean(&app_->GetPropertyBag(), "DynamicInstall"));
  bool connected_to_chosen = false;
  for (const Received& request : Requests(*driver))
    connected_to_chosen = connected_to_chosen || (request.method == "CreateClient" &&
                                                  request.text.find(chosen) != std::string::npos);
  EXPECT_TRUE(connected_to_chosen);
  EXPECT_EQ(ActiveName(), "SelectSourcePage");
}

TEST_F(SelectSourcePageTest, BackStopsTheSearchAndEmptiesTheList) {
  OpenDestination();
  ASSERT_TRUE(Show("SelectSourcePage"));
  EXPECT_FALSE(Enabled(GrellPage::kNextButton));
  KYVMachineWrapper machine;
  machine.Initialize("OLD-98", "Bob", "", "127.0.0.9", KYVOSInfoWrapper());
  // Reported both as running and as needing the program: listed once for each report.
  Page().OnMachineFound(machine);
  Page().OnInstallNeeded(machine);
  ASSERT_TRUE(WaitForRows(2));
  EXPECT_TRUE(Enabled(GrellPage::kNextButton));
  // Both rows carry the same machine and address; only the report behind the selected row tells
  // them apart, and row 1 came from the second report, the one that needs the program.
  Page().GetMachineList().SetItemState(1, win::LVIS_SELECTED, win::LVIS_SELECTED);
  EXPECT_TRUE(Page().GetMachineList().GetSelectedInstallNeeded());
  // Taken before Back, because Page() looks at the active page and could not find this one
  // afterwards.
  SelectSourcePage* page = &Page();
  Press(GrellPage::kBackButton);
  EXPECT_NE(ActiveName(), "SelectSourcePage");
  EXPECT_EQ(page->GetMachineList().GetItemCount(), 0);
}

// Nothing queued yet: the page starts from a default driver and Next prepares the Real-Time
// destination before it connects.
TEST_F(SelectSourcePageTest, NextWithNothingQueuedPreparesTheDestination) {
  Open([](ValuePropertyManager& bag) {
    bag_properties::SetText(bag, "Configuration", "Client");
    bag_properties::SetText(bag, "DefaultConfiguration", "Client");
  });
  ASSERT_TRUE(Show("SelectSourcePage"));
  // The driver's name shows the change: the default one here, the client's after Next.
  EXPECT_EQ(DriverName(), KYVEngineDriver::kDefaultName);
  KYVMachineWrapper machine;
  machine.Initialize("OLD-98", "Bob", "", "127.0.0.9", KYVOSInfoWrapper());
  Page().OnInstallNeeded(machine);
  ASSERT_TRUE(WaitForRows(1));
  // The connection fails on the double: the page stays, the destination is prepared.
  ui::Responder::Instance().OnNextDialog("Dynamically Installing Source", nullptr);
  Press(GrellPage::kNextButton);
  EXPECT_EQ(DriverName(), ClientEngineDriver::kName);
  EXPECT_EQ(Property("OnFinish"), "ProgressPage");
  EXPECT_EQ(Property("IpAddress"), "127.0.0.9");
  // True because the row came from OnInstallNeeded; a machine that answered the search itself
  // leaves it false.
  EXPECT_TRUE(bag_properties::GetBoolean(&app_->GetPropertyBag(), "DynamicInstall"));
  EXPECT_EQ(ActiveName(), "SelectSourcePage");
}

}  // namespace
