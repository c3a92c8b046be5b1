#include "wizard/ui/pages/page_texts.h"

#include <algorithm>

#include "shared/ui/resource_helpers.h"
#include "wizard/app/grell_page.h"
#include "wizard/app/grell_sheet.h"
#include "wizard/ui/migration_status_info.h"

namespace page_texts {
namespace {

constexpr int kTitleText = 3789;
constexpr int kDescriptionText = 3757;

}  // namespace

std::string Lower(win::UINT id) {
  std::string text = LoadResourceString(id);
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

}  // namespace page_texts
