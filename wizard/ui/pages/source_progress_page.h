// The source of a Real-Time migration: starts the engine as a server (with the password the
// protect-source page set), answers the destinations' searches while none is connected, and
// shows which destination is connected. It stays until the user cancels or closes the wizard.
#ifndef WIZARD_UI_PAGES_SOURCE_PROGRESS_PAGE_H_
#define WIZARD_UI_PAGES_SOURCE_PROGRESS_PAGE_H_

#include "wizard/app/ready_check_page.h"
#include "wizard/driver/finder/kyv_machine_broadcaster.h"
#include "wizard/driver/kyv_connection_notifier.h"

class SourceProgressPage : public ReadyCheckPage<ServerIsReady>,
                           public KYVMachineBroadcaster,
                           public KYVConnectionNotifier {
 public:
  static constexpr win::UINT kTemplate = 3126;
  static constexpr int kConnectionText = 3781;
  static constexpr int kHintText = 3782;
  // Posted by the engine's event thread: wParam the connected flag.
  static constexpr win::UINT kConnectedMessage = win::WM_USER + 0x301;

  SourceProgressPage();
  ~SourceProgressPage() override;

  bool CanCancel() override;
  void OnCancelButton() override;
  // This machine only answers searches.
  void OnMachineFound(const KYVMachineWrapper& machine) override;
  // On the engine's event thread: handed to the UI thread.
  void OnConnected(bool connected) override;

  bool IsConnectedToDestination() const { return connected_; }

 protected:
  void DoDataExchange(mfc::CDataExchange* exchange) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool OnKillActive() override;
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

 private:
  // Sends "CreateServer"; false, with the failure shown, when the engine refused it.
  bool StartServer();
  void AnswerSearches();
  void ShowConnection(bool connected);

  GrellStatic hint_text_;
  GrellStatic connection_text_;
  bool connected_ = false;
};

#endif  // WIZARD_UI_PAGES_SOURCE_PROGRESS_PAGE_H_
