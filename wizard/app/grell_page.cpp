/*
 * Gives a wizard page its own Back, Next and Finish buttons and paints its background. A click
 * reaches OnCommand, which presses the property sheet's hidden or visible counterpart by message;
 * that returns as OnWizardBack or OnWizardNext, where GrellSheet chooses the page and -1 stops the
 * standard move. Each page also keeps a command registered under its name while it lives, which
 * answers whether the page may be activated. The Finish button changes its action with
 * finish_button_mode_.
 */
#include "wizard/app/grell_page.h"

#include "platform/ui/app.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/gdi_draw.h"
#include "platform/ui/help.h"
#include "platform/ui/input.h"
#include "shared/ui/bitmap.h"
#include "shared/ui/quor_message_box.h"
#include "shared/ui/resource_helpers.h"
#include "wizard/app/context_help_mode.h"
#include "wizard/app/grell_sheet.h"
#include "wizard/core/bag_properties.h"
#include "wizard/core/grell_app.h"
#include "wizard/core/grell_ui_command.h"
#include "wizard/core/grell_ui_command_manager.h"
#include "wizard/ui/grell_erase.h"
#include "wizard/ui/migration_status_info.h"

namespace {

constexpr int kTitleText = 3789;
constexpr int kDescriptionText = 3757;
constexpr win::UINT kBackText = 1003;
constexpr win::UINT kNextText = 1053;
constexpr win::UINT kFinishText = 1032;
constexpr win::UINT kDoneText = 1026;
constexpr win::UINT kCancelText = 1008;
constexpr win::UINT kAskRestart = 1104;
// Accelerator commands: Alt+B, Alt+F, Alt+N and Enter.
constexpr int kAcceleratorBack = 3200;
constexpr int kAcceleratorFinish = 3201;
constexpr int kAcceleratorNext = 3202;
constexpr int kAcceleratorEnter = 3203;
// Posted by activation: the focus goes to the control after the Back button.
constexpr win::UINT kFocusMessage = 0x496;
constexpr int kButtonBottomGap = 17;
constexpr win::COLORREF kTitleColour = 0x00CA9985;  // RGB(133, 153, 202)

// The command of a page: it activates the page exactly when the page is ready.
class PageCommand : public GrellUICommand {
 public:
  explicit PageCommand(GrellPage* page) : GrellUICommand(page->GetName(), page), page_(page) {}

  bool Execute() override {
    SetActivate(page_->IsReady());
    return GetActivate();
  }

 private:
  GrellPage* page_;
};

// Check boxes, radio buttons and group boxes share this class name. Subclassing does not change
// it, so the page's own buttons match as well.
bool IsButton(win::HWND window) {
  char class_name[32] = {};
  win::GetClassName(window, class_name, sizeof class_name);
  return std::string_view(class_name) == "Button";
}

// A process-wide guard: a repaint caused while painting returns at once.
bool painting = false;

// The help context of each page of the wizard.
struct PageHelp {
  const char* page;
  win::DWORD context;
};
constexpr PageHelp kPageHelp[] = {{"WelcomePage", 5410},         {"MigrationMethodPage", 5404},
                                  {"FileNamePage", 5402},        {"ProtectSourcePage", 5407},
                                  {"SelectSourcePage", 5408},    {"MigrationTypePage", 5405},
                                  {"CustomMigrationPage", 5401}, {"ProgressPage", 5406},
                                  {"MigrationEventsPage", 5403}, {"SourceProgressPage", 5409}};

}  // namespace

// Null without an application object; the callers then skip their registration.
GrellUICommandManager* AppUICommands() {
  CGrellApp* app = CGrellApp::GetApp();
  return app ? &app->GetUICommandManager() : nullptr;
}

GrellPage::GrellPage(win::UINT template_id, win::UINT bitmap_id, std::string name)
    : CPropertyPage(template_id), background_bitmap_id_(bitmap_id), name_(std::move(name)) {
  // PageCommand reads the page's name as it is built, so registering waits for the constructor's
  // body, when name_ is set.
  if (GrellUICommandManager* commands = AppUICommands())
    commands->Register(GrellUICommandManager::CommandPtr(new PageCommand(this)));
}

GrellPage::~GrellPage() {
  if (GrellUICommandManager* commands = AppUICommands())
    commands->Unregister(name_);
}

GrellSheet* GrellPage::GetSheet() {
  // Null when the main window is no GrellSheet or has been cleared, as it is during shut-down, so
  // callers have to check.
  return dynamic_cast<GrellSheet*>(mfc::AfxGetMainWnd());
}

bool GrellPage::IsReady() {
  return true;
}

bool GrellPage::CanCancel() {
  CGrellApp* app = CGrellApp::GetApp();
  // A running task blocks cancelling; without an application there is no task to wait for.
  return !app || !app->GetTaskRunner().IsRunning();
}

void GrellPage::GoNext() {
  // Sent, not posted: the page change has been handled by the time this returns.
  if (mfc::CPropertySheet* sheet = CPropertyPage::GetSheet())
    sheet->SendMessage(win::PSM_PRESSBUTTON, win::PSBTN_NEXT);
}

void GrellPage::GoBack() {
  if (mfc::CPropertySheet* sheet = CPropertyPage::GetSheet())
    sheet->SendMessage(win::PSM_PRESSBUTTON, win::PSBTN_BACK);
}

bool GrellPage::OnFinishButton() {
  CGrellApp* app = CGrellApp::GetApp();
  if (!app)
    return false;
  const bool result = app->GetTaskRunner().RunTasks(app->GetState(), false, false);
  // The command named by the kOnFinish property runs only after the tasks succeeded; a failed run
  // leaves the page as it is.
  if (result)
    app->GetUICommandManager().Execute(
        bag_properties::GetText(&app->GetPropertyBag(), bag_properties::kOnFinish));
  return result;
}

void GrellPage::OnDoneButton() {
  if (mfc::CPropertySheet* sheet = CPropertyPage::GetSheet())
    sheet->PostMessage(win::WM_CLOSE);
}

void GrellPage::OnCancelButton() {}

bool GrellPage::ShowsStatus() {
  return true;
}

void GrellPage::SetFinishButtonMode(int mode) {
  // Kept even while there is no button yet; OnInitDialog applies it once the button exists.
  finish_button_mode_ = mode;
  // The mode is the index, so the order here has to match the values of kFinish, kDone and
  // kCancel.
  const win::UINT texts[] = {kFinishText, kDoneText, kCancelText};
  if (finish_button_ && finish_button_->m_hWnd && mode >= kFinish && mode <= kCancel)
    finish_button_->SetWindowText(LoadResourceString(texts[mode]).c_str());
}

void GrellPage::ConfirmRestart() {
  CGrellApp* app = CGrellApp::GetApp();
  if (!app || !app->restart_requested)
    return;
  const int answer =
      QuorMessageBox(kAskRestart, win::MB_SYSTEMMODAL | win::MB_ICONQUESTION | win::MB_YESNO)
          .GetAnswer();
  // Any answer but Yes withdraws the request, which ExitInstance acts on at the very end.
  if (answer != win::IDYES)
    app->restart_requested = false;
}

void GrellPage::SetBusy(bool on) {
  if (GrellSheet* sheet = GetSheet())
    sheet->SetBusy(on);
}

void GrellPage::DoDataExchange(mfc::CDataExchange* exchange) {
  CPropertyPage::DoDataExchange(exchange);
  mfc::DDX_Control(exchange, kTitleText, title_text_);
  mfc::DDX_Control(exchange, kDescriptionText, description_text_);
}

bool GrellPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  win::RECT page{};
  GetClientRect(&page);
  // The size to use when the sheet or its Next button cannot be found; otherwise the page's
  // buttons copy that button.
  win::RECT model{0, 0, 75, 23};
  if (mfc::CPropertySheet* sheet = CPropertyPage::GetSheet())
    if (mfc::CWnd* next = sheet->GetDlgItem(win::ID_WIZNEXT))
      next->GetClientRect(&model);
  const int w = model.right - model.left;
  const int h = model.bottom - model.top;
  // With a page 300 high and buttons 23 high, the top is 300 - 23 - 17 = 260.
  const int top = page.bottom - h - kButtonBottomGap;
  const win::HGDIOBJ font = reinterpret_cast<win::HGDIOBJ>(SendMessage(win::WM_GETFONT));
  // A button the template already holds is taken over and placed as the page's own.
  auto make = [&](std::unique_ptr<mfc::CButton>& button, win::UINT text, win::DWORD style, int left,
                  int id) {
    button = std::make_unique<mfc::CButton>();
    const win::RECT rect{left, top, left + w, top + h};
    if (win::HWND existing = win::GetDlgItem(m_hWnd, id)) {
      button->SubclassWindow(existing);
      button->MoveWindow(rect);
      button->SetWindowText(LoadResourceString(text).c_str());
    } else {
      button->CreateEx(0, "Button", LoadResourceString(text).c_str(),
                       win::WS_CHILD | win::WS_VISIBLE | style, rect, this,
                       static_cast<win::UINT>(id));
      // A window made directly starts with the system font, so it is given the page's; a button
      // from the template already has its own.
      button->SendMessage(win::WM_SETFONT, reinterpret_cast<win::WPARAM>(font), 0);
    }
  };
  // On a page 500 wide with buttons 75 wide, Back starts at 245 and Next at 320, touching it.
  // Finish starts at 405, which leaves a gap of 10 before it and 20 after it.
  make(back_button_, kBackText, win::WS_GROUP | win::WS_TABSTOP, page.right - 3 * w - 30,
       kBackButton);
  make(next_button_, kNextText, win::WS_TABSTOP, page.right - 2 * w - 30, kNextButton);
  make(finish_button_, kFinishText, win::WS_TABSTOP, page.right - w - 20, kFinishButton);
  // The text given at creation is always that of Finish, so a mode chosen earlier has to be
  // applied now.
  SetFinishButtonMode(finish_button_mode_);
  // Page names missing from the table get no help context.
  for (const PageHelp& help : kPageHelp)
    if (name_ == help.page)
      win::SetWindowContextHelpId(m_hWnd, help.context);

  // Styled only when the data exchange attached a window.
  if (title_text_.m_hWnd) {
    title_text_.SetDrawTextFlags(win::DT_RIGHT);
    title_text_.SetPointSize(18);
    title_text_.SetWeight(800);
    title_text_.SetTextColour(kTitleColour);
  }
  if (description_text_.m_hWnd) {
    description_text_.SetPointSize(12);
    description_text_.SetWeight(600);
    description_text_.SetTextColour(kTitleColour);
  }
  return true;
}

bool GrellPage::OnSetActive() {
  if (!CPropertyPage::OnSetActive())
    return false;
  // Posted, so the focus moves after the property sheet has finished activating the page and
  // placed the focus itself.
  PostMessage(kFocusMessage);
  return true;
}

bool GrellPage::OnQueryCancel() {
  if (!CanCancel())
    return false;
  // Asked only once cancelling is allowed, so a refused cancel raises no question about
  // restarting.
  ConfirmRestart();
  return true;
}

win::LRESULT GrellPage::OnWizardBack() {
  if (GrellSheet* sheet = GetSheet())
    sheet->ActivatePreviousPage(this);
  return -1;
}

win::LRESULT GrellPage::OnWizardNext() {
  if (GrellSheet* sheet = GetSheet())
    sheet->ActivateNextPage(this);
  // Also returned when there is no GrellSheet, in which case the page simply stays.
  return -1;
}

void GrellPage::PressOwnButton(mfc::CWnd* button) {
  mfc::CWnd* sheet = CPropertyPage::GetSheet();
  // An accelerator must do no more than a click could, so a disabled button or sheet ignores it.
  if (!button || !button->m_hWnd || !sheet || !sheet->IsWindowEnabled() ||
      !button->IsWindowEnabled())
    return;
  // The high word stays 0, which is BN_CLICKED, so OnCommand sees the same message as for a mouse
  // click.
  SendMessage(win::WM_COMMAND, static_cast<win::WPARAM>(button->GetDlgCtrlID()),
              reinterpret_cast<win::LPARAM>(button->m_hWnd));
}

bool GrellPage::OnCommand(win::WPARAM wparam, win::LPARAM lparam) {
  switch (win::LOWORD(wparam)) {
    case kBackButton:
      GoBack();
      return true;
    case kNextButton:
      GoNext();
      return true;
    case kFinishButton:
      if (finish_button_mode_ == kFinish)
        OnFinishButton();
      else if (finish_button_mode_ == kDone)
        OnDoneButton();
      else if (finish_button_mode_ == kCancel)
        OnCancelButton();
      return true;
    case kAcceleratorBack:
      PressOwnButton(back_button_.get());
      return true;
    case kAcceleratorNext:
      PressOwnButton(next_button_.get());
      return true;
    case kAcceleratorFinish:
      PressOwnButton(finish_button_.get());
      return true;
    case kAcceleratorEnter: {
      mfc::CWnd* sheet = CPropertyPage::GetSheet();
      mfc::CWnd* focus = mfc::CWnd::GetFocus();
      // Enter presses the focused button, whichever it is. The command counts as handled even when
      // the focus is elsewhere, so Enter in an edit field triggers nothing.
      if (sheet && sheet->IsWindowEnabled() && focus && IsButton(focus->m_hWnd))
        SendMessage(win::WM_COMMAND, static_cast<win::WPARAM>(focus->GetDlgCtrlID()),
                    reinterpret_cast<win::LPARAM>(focus->m_hWnd));
      return true;
    }
    default:
      return CPropertyPage::OnCommand(wparam, lparam);
  }
}

bool GrellPage::EraseBackground(win::HDC dc_handle) {
  if (painting)
    return true;
  painting = true;
  GrellSheet* sheet = GetSheet();
  MigrationStatusInfo* status = sheet ? sheet->GetStatusInfo() : nullptr;
  // Shown or hidden before the background is drawn, since that changes what the page has to paint.
  if (status)
    status->Show(ShowsStatus(), this);
  mfc::CDC* dc = mfc::CDC::FromHandle(dc_handle);
  Bitmap background;
  if (background.LoadFromResource(background_bitmap_id_, GrellErase::Instance().GetPalette(), 0, 0,
                                  false)) {
    background.Draw(dc, 0, 0, GrellErase::Instance().GetPalette());
    const win::BITMAP& info = background.GetBitmapInfo();
    // Keeps the fill below from painting over the picture: a bitmap of 100 by 60 takes the
    // rectangle from 0,0 to 100,60 out of the clip region. If loading fails, nothing is excluded
    // and the whole page is filled.
    dc->ExcludeClipRect(win::RECT{0, 0, info.bmWidth, info.bmHeight});
  }
  GrellErase::Instance().EraseBackground(dc, this);
  // Drawn last, on top of the new background, and while the guard is still set, so an erase it
  // causes returns at once.
  if (status)
    status->Redraw();
  painting = false;
  return true;
}

win::LRESULT GrellPage::WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  switch (message) {
    case kFocusMessage:
      // The message was posted, so the buttons may be gone when it arrives.
      if (back_button_ && back_button_->m_hWnd)
        if (win::HWND next = win::GetNextDlgTabItem(m_hWnd, back_button_->m_hWnd, false))
          win::SetFocus(next);
      return 0;
    case win::WM_ERASEBKGND:
      return EraseBackground(reinterpret_cast<win::HDC>(wparam)) ? 1 : 0;
    case win::WM_CTLCOLOREDIT:
    case win::WM_CTLCOLORLISTBOX:
    case win::WM_CTLCOLORBTN:
    case win::WM_CTLCOLORSCROLLBAR:
    case win::WM_CTLCOLORSTATIC: {
      // The controls stand on the page's own background.
      const auto dc = reinterpret_cast<win::HDC>(wparam);
      // Transparent mode covers text drawn over the brush; the colour serves controls that fill
      // behind their text themselves.
      win::SetBkColor(dc, GrellErase::Instance().GetBackgroundColour());
      win::SetBkMode(dc, win::TRANSPARENT);
      // The system does not delete a brush returned here; it remains GrellErase's.
      return reinterpret_cast<win::LRESULT>(
          static_cast<win::HBRUSH>(*GrellErase::Instance().GetBackgroundBrush()));
    }
    case win::WM_SETCURSOR:
      // Help mode is asked before the busy check, so its cursor wins over the wait cursor. TRUE
      // stops further cursor handling.
      if (ContextHelpMode::Instance().OnSetCursor())
        return win::TRUE;
      if (GrellSheet* sheet = GetSheet(); sheet && !sheet->IsWindowEnabled()) {
        win::SetCursor(win::LoadCursor(nullptr, win::IDC_WAIT));
        return win::TRUE;
      }
      break;
    case win::WM_DESTROY: {
      // The base handles the message while the button objects still exist. Afterwards the pointers
      // are null, which SetFinishButtonMode, PressOwnButton and the focus message check for.
      const win::LRESULT result = CPropertyPage::WindowProc(message, wparam, lparam);
      back_button_.reset();
      next_button_.reset();
      finish_button_.reset();
      return result;
    }
    default:
      break;
  }
  return CPropertyPage::WindowProc(message, wparam, lparam);
}
