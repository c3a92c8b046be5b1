// The dialog that has the program installed and started on a source machine that lacks it: the
// remote installer sends the setup program found on an installation CD of this machine to the
// source and starts it there, then the dialog waits until the source answers discovery as a
// running server. The installer's and the finder's events only record what they report and post
// a message; everything else happens on the dialog's thread.
#ifndef WIZARD_CORE_TASKS_TETHRA_CLIENT_DLG_H_
#define WIZARD_CORE_TASKS_TETHRA_CLIENT_DLG_H_

#include <atomic>
#include <string>

#include "shared/ui/quor_dialog.h"
#include "wizard/driver/finder/dynamic_install_client.h"
#include "wizard/driver/finder/kyv_machine_broadcaster.h"

class TethraClientDlg : public QuorDialog,
                        public DynamicInstallEvent,
                        public KYVMachineBroadcaster {
 public:
  static constexpr win::UINT kTemplate = 3128;
  static constexpr win::UINT kSourceUpMessage = win::WM_USER + 1000;
  static constexpr win::UINT kStateChangedMessage = win::WM_USER + 1001;
  // The installer's port and network version, and what the source starts.
  static constexpr win::SHORT kInstallerPort = 2763;
  static constexpr win::LONG kInstallerVersion = 0x4000;
  static constexpr char kSetupPath[] = "VRNLInst\\disk1\\Setup.exe";
  static constexpr char kSetupCommandLine[] = "SERVER mingui cleanup";

  TethraClientDlg(const std::string& address, mfc::CWnd* parent);
  ~TethraClientDlg() override;

  bool IsConnected() const { return connected_; }

  // On the installer's thread.
  void StateUpdate(win::LONG state, win::LONG error) override;
  // On the finder's thread.
  void OnMachineFound(const KYVMachineWrapper& machine) override;

 protected:
  void DoDataExchange(mfc::CDataExchange* exchange) override;
  bool OnInitDialog() override;
  void OnCancel() override;
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

 private:
  // The first CD drive that holds the setup program, the user asked to insert the CD while one
  // does not; empty when none does.
  std::string FindSetupPath();
  void OnStateChanged(win::LONG state, win::LONG error);
  // Shows string `id` and closes the dialog.
  void Fail(win::UINT id);
  void CleanUp();

  std::string status_text_;
  std::string address_;
  // The last report of the installer.
  std::atomic<win::LONG> install_state_{0};
  std::atomic<win::LONG> install_error_{0};
  DynamicInstallWrapper installer_;
  bool connected_ = false;
  bool cleaned_up_ = false;
};

#endif  // WIZARD_CORE_TASKS_TETHRA_CLIENT_DLG_H_
