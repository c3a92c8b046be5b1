// The sheet's window: its menu and accelerators, the help it offers (topics, contents and the
// context-help mode), the palette, and the end of the Windows session.
#include "platform/res/afx_resource.h"
#include "platform/ui/app.h"
#include "platform/ui/help.h"
#include "platform/ui/input.h"
#include "platform/win/file_name.h"
#include "platform/win/shell_execute.h"
#include "platform/win/window.h"
#include "shared/paths/file_path.h"
#include "shared/process/status.h"
#include "shared/time/system_information.h"
#include "shared/ui/resource_helpers.h"
#include "shared/values/value_property_manager.h"
#include "wizard/app/context_help_mode.h"
#include "wizard/app/grell_page.h"
#include "wizard/app/grell_sheet.h"
#include "wizard/core/bag_properties.h"
#include "wizard/core/grell_app.h"
#include "wizard/core/grell_ui_command_manager.h"
#include "wizard/core/progress_bar_task_dlg.h"
#include "wizard/ui/grell_about_dialog.h"
#include "wizard/ui/migration_status_info.h"

namespace {

constexpr win::UINT kAppName = 8000;
constexpr win::UINT kAcceleratorTable = 2500;
constexpr win::UINT kMenu = 3430;
constexpr win::UINT kIcon = 3327;
constexpr win::DWORD kSheetHelpId = 5400;
// Menu commands.
constexpr win::UINT kExitCommand = 3205;
constexpr win::UINT kWebUpdateCommand = 3207;
constexpr win::UINT kAboutCommand = 3215;
constexpr win::UINT kHelpTopicCommand = 3217;
// The page base's accelerator commands: Back, Finish, Next and Enter.
constexpr win::UINT kFirstPageCommand = 3200;
constexpr win::UINT kLastPageCommand = 3203;
// MFC's help commands.
constexpr win::UINT kHelpIndex = 57666;
constexpr win::UINT kHelpUsing = 57667;
constexpr win::UINT kContextHelp = 57669;
constexpr win::UINT kHelp = 57670;
constexpr win::UINT kDefaultHelp = 57671;
constexpr char kUpdater[] = "VRNLProUpdate.exe";
constexpr int kEndSessionRefreshMs = 250;
// In bits per pixel: 8 bits give 2 to the power of 8, or 256 colours.
constexpr int kPaletteDepth = 8;

constexpr win::UINT kWmQueryNewPalette = 0x030F;  // WM_QUERYNEWPALETTE
constexpr win::UINT kWmPaletteChanged = 0x0311;   // WM_PALETTECHANGED
constexpr win::DWORD kMinimizeBox = 0x00020000;   // WS_MINIMIZEBOX

// The result is empty when there is no application object, so callers test it before use.
KYVEngineDriverPtr CurrentDriver() {
  CGrellApp* app = CGrellApp::GetApp();
  return app ? app->GetEngineDriver() : KYVEngineDriverPtr();
}

}  // namespace

bool GrellSheet::OnInitDialog() {
  // The base goes first, so that the sheet's controls and its first page can be measured and
  // changed below.
  const bool result = CPropertySheet::OnInitDialog();
  win::SetWindowContextHelpId(m_hWnd, kSheetHelpId);
  accelerators_ =
      win::LoadAccelerators(mfc::AfxGetResourceHandle(), win::MAKEINTRESOURCE(kAcceleratorTable));
  if (menu_.LoadMenu(kMenu))
    win::SetMenu(m_hWnd, menu_);
  SetWindowText(LoadResourceString(kAppName).c_str());
  SetWindowIcons(m_hWnd, kIcon);
  // The sheet's client area is as large as its pages (the pages' own buttons stand in for the
  // sheet's); the window adds the menu bar above it (the window manager draws the frame).
  if (mfc::CPropertyPage* first = GetPage(0); first && first->m_hWnd) {
    win::RECT page{};
    first->GetWindowRect(&page);
    win::RECT window{};
    GetWindowRect(&window);
    win::RECT client{};
    GetClientRect(&client);
    // What the window has beyond its client area is the menu bar, so this has to follow SetMenu. A
    // window 500 high with a client area 480 high gives a bar of 20, and a page 400 high then
    // makes the window 420 high.
    const int menu_bar = (window.bottom - window.top) - (client.bottom - client.top);
    SetWindowPos(nullptr, 0, 0, page.right - page.left, page.bottom - page.top + menu_bar,
                 win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  }
  // The sheet's own buttons are left out of the tab order.
  for (win::HWND child = win::GetWindow(m_hWnd, win::GW_CHILD); child;
       child = win::GetWindow(child, win::GW_HWNDNEXT)) {
    // Room for 15 characters and the terminator; a longer class name is cut and still cannot match
    // BUTTON.
    char class_name[16] = {};
    win::GetClassName(child, class_name, sizeof class_name);
    if (win::NamesEqual(class_name, "BUTTON"))
      win::SetWindowLong(
          child, win::GWL_STYLE,
          win::GetWindowLong(child, win::GWL_STYLE) & ~static_cast<win::LONG>(win::WS_TABSTOP));
  }
  // The bag can name the page to open with. Its text is used as the name of a UI command, and
  // pages register theirs under their class name.
  if (bag_properties::Has(bag_, bag_properties::kActivatePage))
    if (GrellUICommandManager* commands = AppUICommands())
      commands->Execute(bag_properties::GetText(bag_, bag_properties::kActivatePage));
  const std::string help_item = menu_.GetMenuString(kHelpTopicCommand, win::MF_BYCOMMAND);
  // The item's own text serves as the format into which the application's name is filled. The
  // identifier stays the same, so OnCommand still receives the command.
  menu_.ModifyMenu(kHelpTopicCommand, win::MF_BYCOMMAND | win::MF_STRING, kHelpTopicCommand,
                   FormatString(help_item.c_str(), LoadResourceString(kAppName).c_str()).c_str());
  return result;
}

// Tries the table on the sheet's window first and then on the active page's. True means that the
// message is used up and must not be dispatched again.
bool GrellSheet::TranslateAccelerators(win::MSG* message) {
  if (!accelerators_)
    return false;
  if (win::TranslateAccelerator(m_hWnd, accelerators_, message))
    return true;
  mfc::CPropertyPage* page = GetActivePage();
  return page && page->m_hWnd && win::TranslateAccelerator(page->m_hWnd, accelerators_, message);
}

bool GrellSheet::PreTranslateMessage(win::MSG* message) {
  // While context help is active it sees the message before the sheet does. It gets the
  // accelerator step as a callback, so it decides whether a key is still translated.
  ContextHelpMode& help = ContextHelpMode::Instance();
  if (help.IsActive())
    return help.PreTranslate(message, [this](win::MSG* key) { return TranslateAccelerators(key); });
  if (TranslateAccelerators(message))
    return true;
  // Escape does not cancel the wizard.
  if (message->message == win::WM_KEYDOWN && message->wParam == win::VK_ESCAPE)
    return true;
  // The base comes last because its dialog handling would take Escape as Cancel.
  return CPropertySheet::PreTranslateMessage(message);
}

// Answers whether a menu item is enabled, which is asked when a popup menu opens. Other codes, and
// items not named here, go to the base.
bool GrellSheet::OnCmdMsg(win::UINT id, int code, void* extra) {
  if (code != mfc::CN_UPDATE_COMMAND_UI)
    return CPropertySheet::OnCmdMsg(id, code, extra);
  auto* item = static_cast<mfc::CCmdUI*>(extra);
  if (id == kResetCommand) {
    const KYVEngineDriverPtr driver = CurrentDriver();
    // A reset brings a fresh driver, so it is offered just while no migration runs; with no driver
    // there is nothing to interrupt.
    item->Enable(!driver || !driver->IsMigrating());
    return true;
  }
  if (id == kWebUpdateCommand) {
    item->Enable(false);
    return true;
  }
  return CPropertySheet::OnCmdMsg(id, code, extra);
}

bool GrellSheet::OnCommand(win::WPARAM wparam, win::LPARAM lparam) {
  const win::UINT id = win::LOWORD(wparam);
  // Context help comes first, so it can claim a command before that command is carried out.
  if (ContextHelpMode::Instance().OnCommand(id, reinterpret_cast<win::HWND>(lparam)))
    return true;
  // Identifiers 3200 to 3203 are the page's: 3203 is passed on, while 3205 goes to the switch
  // below. They count as handled even when there is no page window to take them.
  if (id >= kFirstPageCommand && id <= kLastPageCommand) {
    // The page base presses its own buttons.
    if (mfc::CPropertyPage* page = GetActivePage(); page && page->m_hWnd)
      page->SendMessage(win::WM_COMMAND, wparam, lparam);
    return true;
  }
  switch (id) {
    case kResetCommand:
      OnReset();
      return true;
    case kWebUpdateCommand:
      OnWebUpdate();
      return true;
    case kExitCommand:
      // Posted rather than sent, so the menu command is finished before the window begins to
      // close.
      PostMessage(win::WM_CLOSE);
      return true;
    case kAboutCommand:
      GrellAboutDialog(this).DoModal();
      return true;
    case kHelpTopicCommand:
    case kHelp:
      OnHelpTopic();
      return true;
    case kContextHelp:
      ContextHelpMode::Instance().Enter(this);
      return true;
    case kHelpIndex:
    case kDefaultHelp:
      WinHelp(0, win::HELP_CONTENTS);
      return true;
    case kHelpUsing:
      WinHelp(0, win::HELP_HELPONHELP);
      return true;
    default:
      return CPropertySheet::OnCommand(wparam, lparam);
  }
}

void GrellSheet::WinHelp(win::ULONG_PTR data, win::UINT command) {
  // Both values go by address, so the help mode can change the topic as well as the kind of call.
  // The sheet's own help commands pass through here too.
  ContextHelpMode::Instance().AdjustWinHelp(&data, &command);
  CPropertySheet::WinHelp(data, command);
}

void GrellSheet::OnHelpTopic() {
  mfc::CPropertyPage* page = GetActivePage();
  // The topic is the help identifier set on the page's window, or 0 when there is no such window.
  WinHelp(page && page->m_hWnd ? win::GetWindowContextHelpId(page->m_hWnd) : 0, win::HELP_CONTEXT);
}

void GrellSheet::OnWebUpdate() {
  CGrellApp* app = CGrellApp::GetApp();
  if (!app)
    return;
  // The path is built from the program folder; an empty one starts nothing.
  const std::string updater = FilePath(FilePath(app->GetProgramFolder()), kUpdater).GetString();
  if (!updater.empty())
    win::ShellExecute(m_hWnd, "open", updater.c_str(), "", nullptr, win::SW_SHOWNORMAL);
}

void GrellSheet::RepaintForPalette() {
  if (SystemInformation::Instance().GetColorDepth() > kPaletteDepth)
    return;
  mfc::CPropertyPage* page = GetActivePage();
  mfc::CWnd* window = page && page->m_hWnd ? static_cast<mfc::CWnd*>(page) : this;
  window->Invalidate(true);
}

// Answers whether Windows may end the session. A page that cannot be cancelled refuses before
// anything is changed. Otherwise the wizard's own restart request is dropped, as the session is
// ending anyway, and the listener is detached, so that a connection lost during the shutdown does
// not bring up the box and the reset.
bool GrellSheet::OnQueryEndSession() {
  auto* page = dynamic_cast<GrellPage*>(GetActivePage());
  if (page && !page->CanCancel())
    return false;
  if (CGrellApp* app = CGrellApp::GetApp())
    app->restart_requested = false;
  KYVConnectionNotifier::Detach();
  return true;
}

void GrellSheet::OnEndSession() {
  if (CGrellApp* app = CGrellApp::GetApp())
    app->restart_requested = false;
  const KYVEngineDriverPtr driver = CurrentDriver();
  const StatusPtr status = driver ? driver->GetStatus() : StatusPtr();
  // The migration runs to its end first, its status shown.
  if (status && !status->IsFinished())
    ProgressBarTaskDlg(status, kEndSessionRefreshMs, false, false, false).DoModal();
  // Sent, not posted: Windows may end the process once WM_ENDSESSION has been answered, and a
  // posted close might then never be handled.
  SendMessage(win::WM_CLOSE);
}

win::LRESULT GrellSheet::WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  switch (message) {
    case kDisconnectedMessage:
      OnDisconnected();
      return 0;
    case win::WM_NCCREATE: {
      auto* create = reinterpret_cast<win::CREATESTRUCT*>(lparam);
      // The styles are added to the creation data before the base sees it and written to the
      // window again afterwards, so they hold even if the base changes the window's style.
      create->style |=
          static_cast<win::LONG>(win::WS_CLIPCHILDREN | win::WS_SYSMENU | kMinimizeBox);
      const win::LRESULT result = CPropertySheet::WindowProc(message, wparam, lparam);
      win::SetWindowLong(m_hWnd, win::GWL_STYLE, create->style);
      return result;
    }
    case win::WM_ERASEBKGND:
      // Reports the background as erased, so the base does not fill it; the pages paint their own.
      return 1;
    case win::WM_SETCURSOR:
      // The help mode's cursor wins over the wait cursor, which shows while the sheet is disabled.
      // Otherwise the base picks the cursor.
      if (ContextHelpMode::Instance().OnSetCursor())
        return win::TRUE;
      if (!IsWindowEnabled()) {
        win::SetCursor(win::LoadCursor(nullptr, win::IDC_WAIT));
        return win::TRUE;
      }
      break;
    case win::WM_INITMENUPOPUP:
      CPropertySheet::WindowProc(message, wparam, lparam);
      mfc::UpdateMenuItems(this, reinterpret_cast<win::HMENU>(wparam));
      return 0;
    case ContextHelpMode::kCommandHelp:
      // With no topic to show, 0 tells the sender that no help was given.
      if (lparam == 0)
        return 0;
      WinHelp(static_cast<win::ULONG_PTR>(lparam), win::HELP_CONTEXT);
      return win::TRUE;
    case win::WM_QUERYENDSESSION:
      // The base is asked first. If it refuses, OnQueryEndSession does not run, and the restart
      // request and the listener stay as they are.
      return CPropertySheet::WindowProc(message, wparam, lparam) && OnQueryEndSession()
                 ? win::TRUE
                 : win::FALSE;
    case win::WM_ENDSESSION: {
      const win::LRESULT result = CPropertySheet::WindowProc(message, wparam, lparam);
      // Zero means that the shutdown was called off, so the wizard stays open.
      if (wparam)
        OnEndSession();
      return result;
    }
    case kWmQueryNewPalette:
      RepaintForPalette();
      return win::TRUE;
    case kWmPaletteChanged:
      // When this window caused the change itself, repainting could change the palette again and
      // set off an endless round.
      if (reinterpret_cast<win::HWND>(wparam) == m_hWnd)
        break;
      RepaintForPalette();
      return 0;
    case win::WM_ACTIVATEAPP: {
      const win::LRESULT result = CPropertySheet::WindowProc(message, wparam, lparam);
      if (wparam)
        RepaintForPalette();
      return result;
    }
    case win::WM_DESTROY: {
      // The base handles the message while the display and the table still exist. The handle is
      // exchanged for null, so a later message finds no table and TranslateAccelerators returns at
      // once.
      const win::LRESULT result = CPropertySheet::WindowProc(message, wparam, lparam);
      status_info_.reset();
      if (accelerators_)
        win::DestroyAcceleratorTable(std::exchange(accelerators_, nullptr));
      return result;
    }
    default:
      break;
  }
  return CPropertySheet::WindowProc(message, wparam, lparam);
}
