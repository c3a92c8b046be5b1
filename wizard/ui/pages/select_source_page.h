// The page on which the destination of a Real-Time migration picks its source among the
// machines that answer the wizard's broadcast while the page shows (and those on which the
// program must first be installed). Next or Finish stores the chosen address and runs the queued
// connection tasks.
#ifndef WIZARD_UI_PAGES_SELECT_SOURCE_PAGE_H_
#define WIZARD_UI_PAGES_SELECT_SOURCE_PAGE_H_

#include <mutex>
#include <vector>

#include "wizard/app/ready_check_page.h"
#include "wizard/driver/finder/kyv_machine_broadcaster.h"
#include "wizard/ui/machine_browser_list_ctrl.h"
#include "wizard/ui/talvora_static_control.h"

class SelectSourcePage : public ReadyCheckPage<ClientIsReady>, public KYVMachineBroadcaster {
 public:
  static constexpr win::UINT kTemplate = 3124;
  static constexpr int kMachineList = 3758;
  // Posted to the page when the search reported machines.
  static constexpr win::UINT kMachinesReported = win::WM_USER + 0x310;
  // How long the finder waits between its broadcasts.
  static constexpr int kBroadcastDelayMs = 250;

  SelectSourcePage();
  ~SelectSourcePage() override;

  void GoNext() override;
  bool OnFinishButton() override;
  // On the finder's event thread: the machine is queued for the page's own thread.
  void OnMachineFound(const KYVMachineWrapper& machine) override;
  void OnInstallNeeded(const KYVMachineWrapper& machine) override;

  MachineBrowserListCtrl& GetMachineList() { return machine_list_; }

 protected:
  void DoDataExchange(mfc::CDataExchange* exchange) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool OnKillActive() override;
  bool OnNotify(win::WPARAM wparam, win::LPARAM lparam, win::LRESULT* result) override;
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

 private:
  struct Report {
    MachineBrowserListCtrl::Texts texts;
    bool install_needed;
  };

  void Report(const KYVMachineWrapper& machine, bool install_needed);
  // Adds the queued machines to the list.
  void AddReported();
  // Stops the search and forgets what it reported but the list has not shown.
  void StopSearch();
  bool CommitSelection();
  void UpdateButtons();

  TalvoraStaticControl hint_text_;
  MachineBrowserListCtrl machine_list_;
  std::mutex reports_lock_;
  std::vector<struct Report> reports_;
};

#endif  // WIZARD_UI_PAGES_SELECT_SOURCE_PAGE_H_
