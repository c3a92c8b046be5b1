/*
 * Decides when the sheet may move between its pages or close. Clicks, PSM_PRESSBUTTON, the close
 * box and the IDOK or IDCANCEL a page sends on meet in PressButton, which asks the active page and
 * then goes to MoveBy and SetActivePage, or to End. End marks the sheet as ended; DoModal's loop
 * tests that mark, and DoModal destroys the window afterwards. active_ stays -1 until a page has
 * been activated, and the sheet's window must exist before a page's, which is its child.
 */
#include "platform/ui/property_sheet.h"

#include "platform/ui/app.h"
#include "platform/ui/gui.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/responder.h"

namespace mfc {
namespace {

// The row of the sheet's buttons below the pages.
constexpr int kButtonRow = 40;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 8;

struct SheetButton {
  int id;
  const char* text;
};

// Listed from left to right, though MakeWindow places them from the right end. The lengths 4 and 2
// are written out there, so a longer or shorter table needs them changed too.
constexpr SheetButton kWizardButtons[] = {{win::ID_WIZBACK, "< &Back"},
                                          {win::ID_WIZNEXT, "&Next >"},
                                          {win::ID_WIZFINISH, "&Finish"},
                                          {win::IDCANCEL, "Cancel"}};
constexpr SheetButton kPlainButtons[] = {{win::IDOK, "OK"}, {win::IDCANCEL, "Cancel"}};

}  // namespace

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

CPropertyPage::CPropertyPage(win::UINT template_id, win::HINSTANCE resources)
    : CDialog(template_id, nullptr, resources) {}

bool CPropertyPage::OnSetActive() {
  return true;
}

// UpdateData(true) copies the controls into the page's members and answers false when a value
// fails its check, so bad input keeps the page active.
bool CPropertyPage::OnKillActive() {
  return UpdateData(true);
}

win::LRESULT CPropertyPage::OnWizardBack() {
  return 0;
}

win::LRESULT CPropertyPage::OnWizardNext() {
  return 0;
}

bool CPropertyPage::OnWizardFinish() {
  return true;
}

bool CPropertyPage::OnQueryCancel() {
  return true;
}

void CPropertyPage::OnOK() {}

void CPropertyPage::OnCancel() {}

// Sends IDOK and IDCANCEL on to the sheet, whose OnCommand turns them into button presses. Without
// a sheet window they are handled as in an ordinary dialog.
bool CPropertyPage::OnCommand(win::WPARAM wparam, win::LPARAM lparam) {
  const int id = win::LOWORD(wparam);
  if ((id == win::IDOK || id == win::IDCANCEL) && sheet_ && sheet_->m_hWnd) {
    sheet_->SendMessage(win::WM_COMMAND, wparam, lparam);
    return true;
  }
  return CDialog::OnCommand(wparam, lparam);
}

CPropertySheet::CPropertySheet(const char* caption, CWnd* parent, win::UINT select_page)
    : caption_(caption ? caption : ""),
      parent_(parent),
      first_page_(static_cast<int>(select_page)) {}

CPropertySheet::~CPropertySheet() {
  if (m_hWnd)
    DestroyWindow();
}

void CPropertySheet::AddPage(CPropertyPage* page) {
  page->sheet_ = this;
  pages_.push_back(page);
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
  for (int i = 0; i < GetPageCount(); ++i)
    if (pages_[static_cast<std::size_t>(i)] == page)
      return i;
  return -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const {
  return GetPage(active_);
}

bool CPropertySheet::MakePageWindow(CPropertyPage* page) {
  if (page->m_hWnd)
    return true;
  if (!page->Create(this))
    return false;
  // Pages fill the sheet's page area, without their template's caption or disabled state.
  page->ModifyStyle(win::WS_CAPTION | win::WS_DISABLED, 0);
  // A page made later stands below the sheet's other children, as every newer child window
  // does, so that what the sheet shows over its pages stays over them.
  win::SetWindowPos(page->m_hWnd, win::HWND_BOTTOM, 0, 0, 0, 0,
                    win::SWP_NOSIZE | win::SWP_NOACTIVATE);
  page->ShowWindow(win::SW_HIDE);
  return true;
}

// Asks the page being left, then makes the new page's window, then asks the new page. A refusal or
// failure on the way returns false with the old page still showing.
bool CPropertySheet::SetActivePage(int index) {
  CPropertyPage* page = GetPage(index);
  if (!page)
    return false;
  // Before the window exists the index is kept as the starting page for MakeWindow, and no page is
  // asked.
  if (!m_hWnd) {
    first_page_ = index;
    return true;
  }
  CPropertyPage* current = GetActivePage();
  if (current && current != page && !current->OnKillActive())
    return false;
  if (!MakePageWindow(page))
    return false;
  const int previous = active_;
  // Set before OnSetActive so that an override asking for the active page finds itself; put back
  // if it refuses.
  active_ = index;
  if (!page->OnSetActive()) {
    active_ = previous;
    return false;
  }
  if (current && current != page)
    current->ShowWindow(win::SW_HIDE);
  page->ShowWindow(win::SW_SHOW);
  return true;
}

bool CPropertySheet::SetActivePage(CPropertyPage* page) {
  return SetActivePage(GetPageIndex(page));
}

// Either finish flag swaps Next for Finish, but it takes PSWIZB_FINISH to enable it. With flags
// 0x5 Back and Finish can be pressed and Next is hidden; with 0x8 Finish shows disabled. A plain
// sheet has none of these buttons, so the lookups find nothing.
void CPropertySheet::SetWizardButtons(win::DWORD flags) {
  if (!m_hWnd)
    return;
  if (CWnd* back = GetDlgItem(win::ID_WIZBACK))
    back->EnableWindow((flags & win::PSWIZB_BACK) != 0);
  const bool finish = (flags & (win::PSWIZB_FINISH | win::PSWIZB_DISABLEDFINISH)) != 0;
  if (CWnd* next = GetDlgItem(win::ID_WIZNEXT)) {
    next->EnableWindow((flags & win::PSWIZB_NEXT) != 0);
    next->ShowWindow(finish ? win::SW_HIDE : win::SW_SHOW);
  }
  if (CWnd* done = GetDlgItem(win::ID_WIZFINISH)) {
    done->EnableWindow((flags & win::PSWIZB_FINISH) != 0);
    done->ShowWindow(finish ? win::SW_SHOW : win::SW_HIDE);
  }
}

// Stepping off either end does nothing: from page 0, step -1 asks for index -1, which
// SetActivePage refuses. An answer that matches no page's template id also leaves the sheet where
// it is.
void CPropertySheet::MoveBy(int step, win::LRESULT answer) {
  if (answer == -1)
    return;
  if (answer == 0) {
    SetActivePage(active_ + step);
    return;
  }
  for (int i = 0; i < GetPageCount(); ++i)
    if (pages_[static_cast<std::size_t>(i)]->GetTemplateId() == static_cast<win::UINT>(answer)) {
      SetActivePage(i);
      return;
    }
}

void CPropertySheet::PressButton(int button) {
  CPropertyPage* page = GetActivePage();
  switch (button) {
    case win::PSBTN_BACK:
      if (page)
        MoveBy(-1, page->OnWizardBack());
      break;
    case win::PSBTN_NEXT:
      if (page)
        MoveBy(1, page->OnWizardNext());
      break;
    case win::PSBTN_FINISH:
      if (!page || page->OnWizardFinish())
        End(win::ID_WIZFINISH);
      break;
    case win::PSBTN_OK:
      if (!page || page->OnKillActive())
        End(win::IDOK);
      break;
    case win::PSBTN_CANCEL:
      if (page && !page->OnQueryCancel())
        break;
      // The qualified call runs the base class's cancel handling, since the page's own OnCancel is
      // empty.
      if (page)
        page->CDialog::OnCancel();
      End(win::IDCANCEL);
      break;
    default:
      break;
  }
}

// Leaves the window alive, because the call may come from inside that window's message handling.
// The posted WM_NULL carries no work; it wakes a waiting message loop so that ended_ is tested
// again.
void CPropertySheet::End(int result) {
  ended_ = true;
  result_ = result;
  if (m_hWnd)
    win::PostMessage(m_hWnd, win::WM_NULL, 0, 0);
}

bool CPropertySheet::MakeWindow(CWnd* owner, bool visible) {
  // Reset so that a sheet can be run again. With active_ at -1 the first activation has no earlier
  // page to ask.
  ended_ = false;
  active_ = -1;
  if (pages_.empty())
    return false;
  if (!CreateEx(0, "#32770", caption_.c_str(),
                win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::WS_CLIPCHILDREN,
                win::RECT{0, 0, 100, 100}, owner, 0))
    return false;
  // The pages' size sets the sheet's: the first page is made to measure it.
  CPropertyPage* first = GetPage(first_page_) ? GetPage(first_page_) : pages_.front();
  if (!MakePageWindow(first)) {
    DestroyWindow();
    return false;
  }
  win::RECT page{};
  first->GetWindowRect(&page);
  const int width = page.right - page.left;
  const int height = page.bottom - page.top;
  SetWindowPos(nullptr, 0, 0, width, height + kButtonRow,
               win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  // Places the buttons from the right, 83 pixels apart. In a wizard with a page 400 wide, Cancel
  // starts at 317, Finish at 234, Next at 151 and Back at 68; their top is (40 - 23) / 2 = 8 below
  // the page's height.
  int x = width;
  const auto* buttons = IsWizard() ? kWizardButtons : kPlainButtons;
  const int count = IsWizard() ? 4 : 2;
  for (int i = count - 1; i >= 0; --i) {
    x -= kButtonWidth + kButtonGap;
    win::CreateWindowEx(
        0, "Button", buttons[i].text, win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP, x,
        height + (kButtonRow - kButtonHeight) / 2, kButtonWidth, kButtonHeight, m_hWnd,
        reinterpret_cast<win::HMENU>(static_cast<win::UINT_PTR>(buttons[i].id)), nullptr, nullptr);
  }
  // Comes before SetActivePage, so that a page's OnSetActive can replace these default buttons.
  if (IsWizard())
    SetWizardButtons(win::PSWIZB_BACK | win::PSWIZB_NEXT);
  SetActivePage(GetPageIndex(first));
  OnInitDialog();
  CenterWindow();
  if (visible)
    ShowWindow(win::SW_SHOW);
  return true;
}

bool CPropertySheet::OnInitDialog() {
  return true;
}

win::INT_PTR CPropertySheet::DoModal() {
  result_ = win::IDCANCEL;
  ui::RunOnGuiThread([this] {
    CWnd* owner = parent_ ? parent_ : AfxGetMainWnd();
    // An owner that was already disabled is not enabled afterwards, so an outer modal window keeps
    // its hold on it.
    const bool disabled_owner = owner && owner->m_hWnd && owner->IsWindowEnabled();
    if (disabled_owner)
      owner->EnableWindow(false);
    if (MakeWindow(owner, false)) {
      // Saved because m_hWnd may be null once the loop ends, and NoteAnswer finds its record by
      // the handle.
      const win::HWND hwnd = m_hWnd;
      ui::RunModalLoop(hwnd, [this] { return m_hWnd && !ended_; });
      ui::Responder::Instance().NoteAnswer(hwnd, result_);
    }
    // Comes before the sheet is destroyed, since Win32 does not hand activation back to a disabled
    // window.
    if (disabled_owner)
      owner->EnableWindow(true);
    if (m_hWnd)
      DestroyWindow();
  });
  return result_;
}

bool CPropertySheet::Create(CWnd* parent) {
  if (parent)
    parent_ = parent;
  bool made = false;
  ui::RunOnGuiThread([&] { made = MakeWindow(parent_, true); });
  return made;
}

win::LRESULT CPropertySheet::WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  switch (message) {
    case win::PSM_PRESSBUTTON:
      PressButton(static_cast<int>(wparam));
      return 0;
    // A page's window handle in lparam wins over the index in wparam. A handle whose window is no
    // CPropertyPage casts to null, which SetActivePage answers with false.
    case win::PSM_SETCURSEL:
      return SetActivePage(lparam ? dynamic_cast<CPropertyPage*>(CWnd::FromHandlePermanent(
                                        reinterpret_cast<win::HWND>(lparam)))
                                  : GetPage(static_cast<int>(wparam)));
    case win::PSM_SETWIZBUTTONS:
      SetWizardButtons(static_cast<win::DWORD>(lparam));
      return 0;
    case win::WM_CLOSE:
      PressButton(win::PSBTN_CANCEL);
      return 0;
    default:
      return CWnd::WindowProc(message, wparam, lparam);
  }
}

bool CPropertySheet::OnCommand(win::WPARAM wparam, win::LPARAM lparam) {
  switch (win::LOWORD(wparam)) {
    case win::ID_WIZBACK:
      PressButton(win::PSBTN_BACK);
      return true;
    case win::ID_WIZNEXT:
      PressButton(win::PSBTN_NEXT);
      return true;
    case win::ID_WIZFINISH:
      PressButton(win::PSBTN_FINISH);
      return true;
    case win::IDOK:
      PressButton(IsWizard() ? win::PSBTN_NEXT : win::PSBTN_OK);
      return true;
    case win::IDCANCEL:
      PressButton(win::PSBTN_CANCEL);
      return true;
    default:
      return CWnd::OnCommand(wparam, lparam);
  }
}

}  // namespace mfc
