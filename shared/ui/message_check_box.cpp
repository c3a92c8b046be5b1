/*
 * Runs a modal prompt with a check box and reports both the button pressed and the state of the
 * box. The type given to the constructor decides the icon, the sound, the button labels and the
 * result codes. OnInitDialog sets up the controls from it, and OnOK or OnCancel stores the check
 * before ending the dialog.
 */
#include "shared/ui/message_check_box.h"

#include "platform/res/resource.h"
#include "platform/ui/app.h"
#include "platform/ui/icons.h"

namespace {

// "OK|&Yes": the part before the bar, or after it.
std::string ButtonText(const std::string& both, bool second) {
  auto bar = both.find('|');
  if (bar == std::string::npos)
    return both;
  return second ? both.substr(bar + 1) : both.substr(0, bar);
}

const char* IconOf(win::UINT type) {
  // MB_YESNO with a warning icon is 0x34, and the mask leaves 0x30 of it.
  switch (type & win::MB_ICONMASK) {
    case 0x10:
      return win::IDI_ERROR;
    case 0x20:
      return win::IDI_QUESTION;
    case 0x30:
      return win::IDI_WARNING;
    case 0x40:
      return win::IDI_INFORMATION;
    default:
      return nullptr;
  }
}

}  // namespace

MessageCheckBox::MessageCheckBox(mfc::CWnd* parent,
                                 std::string text,
                                 win::UINT type,
                                 win::HINSTANCE resources)
    : QuorDialog(kTemplateId, parent, resources), text_(std::move(text)), type_(type) {}

MessageCheckBox::MessageCheckBox(mfc::CWnd* parent,
                                 win::UINT text_id,
                                 win::UINT type,
                                 win::HINSTANCE resources)
    : MessageCheckBox(parent,
                      win::LoadStringText(resources, text_id).value_or(std::string()),
                      type,
                      resources) {}

win::INT_PTR MessageCheckBox::DoModal() {
  // No dialog handler runs on this path, so checked_ keeps its value, false for a new object.
  if (IsQuiet())
    return GetQuietAnswer(type_);
  return QuorDialog::DoModal();
}

bool MessageCheckBox::OnInitDialog() {
  QuorDialog::OnInitDialog();
  SetWindowText(mfc::AfxGetAppName());
  SetDlgItemText(kTextId, text_.c_str());
  mfc::CWnd* first = GetDlgItem(win::IDOK);
  mfc::CWnd* second = GetDlgItem(win::IDCANCEL);
  win::UINT buttons = type_ & win::MB_TYPEMASK;
  if (first && second) {
    bool yes_no = buttons == win::MB_YESNO;
    first->SetWindowText(ButtonText(first->GetWindowText(), yes_no).c_str());
    second->SetWindowText(ButtonText(second->GetWindowText(), yes_no).c_str());
    // Other button sets get a single button, so the second is hidden and the first is centred: a
    // client width of 300 and a button of 80 give x = 110.
    if (buttons != win::MB_OKCANCEL && buttons != win::MB_YESNO) {
      second->ShowWindow(win::SW_HIDE);
      win::RECT client{}, button{};
      GetClientRect(&client);
      first->GetWindowRect(&button);
      // GetWindowRect gives screen coordinates, while SetWindowPos places a child relative to its
      // parent's client area.
      ScreenToClient(&button);
      int width = button.right - button.left;
      first->SetWindowPos(nullptr, (client.right - width) / 2, button.top, 0, 0,
                          win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    }
  }
  if (const char* icon = IconOf(type_))
    win::SendDlgItemMessage(m_hWnd, kIconId, win::STM_SETICON,
                            reinterpret_cast<win::WPARAM>(win::LoadIcon(nullptr, icon)), 0);
  win::MessageBeep(type_ & win::MB_ICONMASK);
  return true;
}

// Copies the state while the control still exists, since callers can ask for it after DoModal has
// returned.
void MessageCheckBox::ReadCheck() {
  checked_ = IsDlgButtonChecked(kCheckBoxId) == win::BST_CHECKED;
}

void MessageCheckBox::OnOK() {
  ReadCheck();
  EndDialog(IsYesNo() ? win::IDYES : win::IDOK);
}

void MessageCheckBox::OnCancel() {
  ReadCheck();
  EndDialog(IsYesNo() ? win::IDNO : win::IDCANCEL);
}
