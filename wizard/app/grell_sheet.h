// The wizard window: a property sheet in wizard mode holding the wizard's ten pages, the status
// display beside them, and the listener of the engine's connection, whose loss resets the
// wizard. It is the application's main window while it runs.
#ifndef WIZARD_APP_GRELL_SHEET_H_
#define WIZARD_APP_GRELL_SHEET_H_

#include <memory>
#include <vector>

#include "platform/ui/accelerator.h"
#include "platform/ui/menu.h"
#include "platform/ui/property_sheet.h"
#include "wizard/driver/kyv_connection_notifier.h"

class GrellPage;
class MigrationStatusInfo;
class ValuePropertyManager;

class GrellSheet : public mfc::CPropertySheet, public KYVConnectionNotifier {
 public:
  // Posted to the sheet when the connection to the other machine was lost.
  static constexpr win::UINT kDisconnectedMessage = win::WM_USER + 0x300;
  static constexpr win::UINT kResetCommand = 3206;

  GrellSheet(ValuePropertyManager* bag, mfc::CWnd* parent);
  ~GrellSheet() override;

  // The status display, created on first use.
  MigrationStatusInfo* GetStatusInfo();
  // The first ready page after (before) `page` becomes active; the sheet stays when none is.
  virtual bool ActivateNextPage(GrellPage* page);
  virtual bool ActivatePreviousPage(GrellPage* page);
  // Disables the main window while at least one busy state is open.
  void SetBusy(bool busy);
  // Listens to the current driver's engine, as connected.
  void ListenToEngine();
  // Reset: a fresh driver and configuration, shown from the welcome page.
  void OnReset();
  // On the engine's event thread: the loss of the connection is handled on the UI thread.
  void OnConnected(bool connected) override;

  // With a display of 256 colours or fewer, the active page paints itself again.
  void RepaintForPalette();

  bool OnInitDialog() override;
  bool PreTranslateMessage(win::MSG* message) override;
  bool OnCmdMsg(win::UINT id, int code, void* extra) override;
  // Help calls of a control clicked in the context-help mode become popups.
  void WinHelp(win::ULONG_PTR data, win::UINT command = kHelpContext) override;

 protected:
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
  bool OnCommand(win::WPARAM wparam, win::LPARAM lparam) override;

 private:
  void CreateStatusInfo();
  void OnDisconnected();
  bool Activate(GrellPage* page, int step);
  // The sheet's window (grell_sheet_window.cpp): its menu, keys, help and the session's end.
  bool TranslateAccelerators(win::MSG* message);
  void OnWebUpdate();
  void OnHelpTopic();
  bool OnQueryEndSession();
  void OnEndSession();

  ValuePropertyManager* bag_;
  std::vector<std::unique_ptr<GrellPage>> pages_;
  std::unique_ptr<MigrationStatusInfo> status_info_;
  win::HACCEL accelerators_ = nullptr;
  mfc::CMenu menu_;
};

#endif  // WIZARD_APP_GRELL_SHEET_H_
