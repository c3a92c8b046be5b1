/*
 * Binds a C++ dialog object to the window that ui::BuildDialog makes from a template, and runs it
 * modally or modeless. Both ways call CreateFromTemplate inside ui::RunOnGuiThread, and
 * OnInitDialog runs during that call. In a modal run continue_modal_ keeps the loop going until
 * EndDialog clears it, leaving the answer in m_nModalResult.
 */
#include "platform/ui/dialog.h"

#include "platform/res/resource.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/gui.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/responder.h"
#include "platform/ui/window_host.h"

namespace mfc {

IMPLEMENT_DYNAMIC(CDialog, CWnd)

CDialog::CDialog(win::UINT template_id, CWnd* parent, win::HINSTANCE resources)
    : m_pParentWnd(parent), template_id_(template_id), resources_(resources) {}

bool CDialog::CreateFromTemplate(win::HWND owner, bool show) {
  win::DWORD size = 0;
  const void* data = ui::FindDialogTemplate(
      resources_, win::MAKEINTRESOURCE(static_cast<win::WORD>(template_id_)), &size);
  if (!data)
    return false;
  // The hook binds this object to the window while BuildDialog is still running; without it the
  // WM_INITDIALOG that BuildDialog sends would miss OnInitDialog.
  ui::SetCreationHook([this](win::HWND created) { SubclassWindow(created); });
  win::HWND hwnd = ui::BuildDialog(resources_, data, size, owner, nullptr, 0, show);
  ui::SetCreationHook(nullptr);
  return hwnd != nullptr;
}

win::INT_PTR CDialog::DoModal() {
  m_nModalResult = -1;
  ui::RunOnGuiThread([this] {
    CWnd* owner_object = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    win::HWND owner = owner_object ? owner_object->m_hWnd : nullptr;
    bool disabled_owner = owner && win::IsWindowEnabled(owner);
    if (disabled_owner)
      win::EnableWindow(owner, win::FALSE);
    // Set before the window is made, because OnInitDialog may already call EndDialog. After
    // EndDialog(5) there, the flag is false again, the loop is skipped and DoModal returns 5.
    continue_modal_ = true;
    if (CreateFromTemplate(owner, false)) {
      win::HWND hwnd = m_hWnd;
      if (continue_modal_)
        ui::RunModalLoop(hwnd, [this] { return m_hWnd && ContinueModal(); });
      ui::Responder::Instance().NoteAnswer(hwnd, m_nModalResult);
      if (m_hWnd)
        win::ShowWindow(m_hWnd, win::SW_HIDE);
    }
    continue_modal_ = false;
    if (disabled_owner)
      win::EnableWindow(owner, win::TRUE);
    DestroyWindow();
  });
  return m_nModalResult;
}

bool CDialog::Create(CWnd* parent) {
  if (parent)
    m_pParentWnd = parent;
  bool made = false;
  ui::RunOnGuiThread(
      [&] { made = CreateFromTemplate(m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr, true); });
  return made;
}

bool CDialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void CDialog::OnOK() {
  // When UpdateData refuses the input, the dialog stays open and no result is stored.
  if (!UpdateData(true))
    return;
  EndDialog(win::IDOK);
}

void CDialog::OnCancel() {
  EndDialog(win::IDCANCEL);
}

void CDialog::EndDialog(int result) {
  m_nModalResult = result;
  if (continue_modal_) {
    continue_modal_ = false;
    // WM_NULL has no effect of its own; it wakes a loop waiting for messages, so that
    // ContinueModal is asked again.
    if (m_hWnd)
      win::PostMessage(m_hWnd, win::WM_NULL, 0, 0);
  }
  if (m_hWnd)
    win::EndDialog(m_hWnd, result);
}

bool CDialog::ContinueModal() {
  return continue_modal_;
}

win::LRESULT CDialog::WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  // The answer goes back to BuildDialog, which focuses the first tab stop only on TRUE.
  if (message == win::WM_INITDIALOG)
    return OnInitDialog() ? win::TRUE : win::FALSE;
  return CWnd::WindowProc(message, wparam, lparam);
}

bool CDialog::OnCommand(win::WPARAM wparam, win::LPARAM lparam) {
  switch (win::LOWORD(wparam)) {
    case win::IDOK:
      OnOK();
      return true;
    case win::IDCANCEL:
      OnCancel();
      return true;
    default:
      return CWnd::OnCommand(wparam, lparam);
  }
}

}  // namespace mfc
