// The wizard's page base: three buttons of the page's own in place of the sheet's (Back, Next and
// a third that is Finish, Done or Cancel), the walk to the next or previous page that is ready,
// the painted background with the status display, and a named UI command that makes the page
// the active one while it is ready.
#ifndef WIZARD_APP_GRELL_PAGE_H_
#define WIZARD_APP_GRELL_PAGE_H_

#include <memory>
#include <string>

#include "platform/ui/property_sheet.h"
#include "platform/ui/standard_controls.h"
#include "wizard/ui/talvora_static_control.h"

class GrellSheet;
class GrellUICommandManager;

// The application's UI-command manager, or null when there is no application object.
GrellUICommandManager* AppUICommands();

class GrellPage : public mfc::CPropertyPage {
 public:
  enum FinishButtonMode { kFinish = 0, kDone = 1, kCancel = 2 };

  static constexpr int kBackButton = 3796;
  static constexpr int kNextButton = 3797;
  static constexpr int kFinishButton = 3798;
  static constexpr win::UINT kWelcomeBitmap = 8101;
  static constexpr win::UINT kPageBitmap = 8102;

  // `name` is the page's class name, the name of its UI command.
  GrellPage(win::UINT template_id, win::UINT bitmap_id, std::string name);
  ~GrellPage() override;

  // Whether the page belongs to the current migration flow.
  virtual bool IsReady();
  // The sheet may close only while no tasks run.
  virtual bool CanCancel();
  virtual void GoNext();
  virtual void GoBack();
  // Runs the queued tasks, then shows the page the "OnFinish" property names.
  virtual bool OnFinishButton();
  virtual void OnDoneButton();
  virtual void OnCancelButton();
  virtual bool ShowsStatus();

  // 0 Finish, 1 Done, 2 Cancel; another mode leaves the text and makes the button do nothing.
  void SetFinishButtonMode(int mode);
  int GetFinishButtonMode() const { return finish_button_mode_; }
  // Asks 1104 while a restart is requested; any answer but Yes withdraws the request.
  void ConfirmRestart();
  void SetBusy(bool on);
  const std::string& GetName() const { return name_; }

  // The application's main window as the wizard's sheet, or null.
  static GrellSheet* GetSheet();

 protected:
  void DoDataExchange(mfc::CDataExchange* exchange) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool OnQueryCancel() override;
  win::LRESULT OnWizardBack() override;
  win::LRESULT OnWizardNext() override;
  bool OnCommand(win::WPARAM wparam, win::LPARAM lparam) override;
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

 private:
  // Sends the button's command to the page while the sheet and the button are enabled.
  void PressOwnButton(mfc::CWnd* button);
  bool EraseBackground(win::HDC dc);

  TalvoraStaticControl title_text_;
  TalvoraStaticControl description_text_;
  std::unique_ptr<mfc::CButton> back_button_;
  std::unique_ptr<mfc::CButton> next_button_;
  std::unique_ptr<mfc::CButton> finish_button_;
  win::UINT background_bitmap_id_;
  int finish_button_mode_ = kFinish;
  std::string name_;
};

// Pages are busy while a scope lives.
class BusyScope {
 public:
  explicit BusyScope(GrellPage* page) : page_(page) { page_->SetBusy(true); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
  ~BusyScope() { page_->SetBusy(false); }

 private:
  GrellPage* page_;
};

#endif  // WIZARD_APP_GRELL_PAGE_H_
