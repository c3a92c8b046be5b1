/*
 * Gives the wizard's pages shared helpers for their texts, buttons and status display, and one
 * common check of an engine reply. The status helpers do nothing while there is no sheet, so pages
 * may call them without testing for one. CheckAnswer both decides whether a request succeeded and
 * tells the user when it did not.
 */
#include "wizard/ui/pages/page_texts.h"

#include <algorithm>

#include "shared/errors/system_error.h"
#include "shared/ui/quor_message_box.h"
#include "shared/ui/resource_helpers.h"
#include "wizard/app/grell_page.h"
#include "wizard/app/grell_sheet.h"
#include "wizard/core/grell_app.h"
#include "wizard/ui/migration_status_info.h"

namespace page_texts {
namespace {

constexpr int kTitleText = 3789;
constexpr int kDescriptionText = 3757;

}  // namespace

std::string Lower(win::UINT id) {
  std::string text = LoadResourceString(id);
  // Changes only the ASCII letters, whatever the locale: 'R' becomes 'r', while accented and
  // multibyte characters keep their bytes.
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return text;
}

void SetTitle(GrellPage& page, win::UINT id) {
  win::SetDlgItemText(page.m_hWnd, kTitleText, LoadResourceString(id).c_str());
}

void SetDescription(GrellPage& page, const std::string& text) {
  win::SetDlgItemText(page.m_hWnd, kDescriptionText, text.c_str());
}

void SetStatusText(int row, win::UINT id) {
  if (GrellSheet* sheet = GrellPage::GetSheet())
    sheet->GetStatusInfo()->SetText(row, id);
}

void MarkStatusRow(int row) {
  if (GrellSheet* sheet = GrellPage::GetSheet())
    sheet->GetStatusInfo()->SetHighlighted(row, true);
}

void EnableButton(GrellPage& page, int id, bool enable) {
  if (mfc::CWnd* button = page.GetDlgItem(id))
    button->EnableWindow(enable);
}

KYVEngineDriverPtr CurrentDriver() {
  CGrellApp* app = CGrellApp::GetApp();
  return app ? app->GetEngineDriver() : KYVEngineDriverPtr();
}

bool CheckAnswer(const KYVEngineDriverPtr& driver,
                 const KYVEngineRequestPackagePtr& request,
                 bool sent,
                 win::UINT failure) {
  // All three must hold: the request was sent, its reply is complete, and the driver reports no
  // error.
  if (sent && request->IsReplyComplete() && !driver->HasError())
    return true;
  // The status's code comes first; the driver's "Error" property is consulted only when that is 0
  // or there is no status. If neither has a code, the message is built for code 0.
  win::DWORD code = driver->GetStatus() ? driver->GetStatus()->GetErrorCode() : 0;
  if (!code)
    if (const ValueProperty* error = driver->GetProperties().Find("Error"))
      code = static_cast<win::DWORD>(error->GetInteger());
  QuorMessageBox(FormatString(failure, SystemError(code).Message().c_str()), win::MB_ICONWARNING);
  return false;
}

}  // namespace page_texts
