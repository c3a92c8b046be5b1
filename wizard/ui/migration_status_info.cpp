/*
 * Keeps a column of text controls beside the wizard's page: a heading, then labels with their
 * values, some rows bearing a marker bitmap. The constructor loads the texts and the marker,
 * Create builds hidden controls from them, and Show reveals them; SetText and SetHighlighted then
 * change single rows, and Redraw paints the result. The controls are owned here, but window_ is
 * borrowed and still used by DestroyControls, so the window object must outlive this one. The
 * wizard's resources must be in place before construction.
 */
#include "wizard/ui/migration_status_info.h"

#include <algorithm>

#include "platform/mfc/exception.h"
#include "platform/ui/window_dc.h"
#include "shared/ui/resource_helpers.h"
#include "shared/ui/window_helpers.h"
#include "wizard/ui/grell_erase.h"
#include "wizard/ui/talvora_static_control.h"

namespace {

// Indexed by row: 0 is the heading, odd rows are labels, and rows 2, 4 and 6 are values, which
// start with one shared text.
constexpr unsigned kRowStrings[] = {1097, 1098, 1113, 1100, 1113, 1101, 1113, 1102};
constexpr int kFirstRowId = 2900;
constexpr win::UINT kMarkerBitmap = 3008;
constexpr win::UINT kTextColour = 8207;
constexpr int kHeadingLeft = 8;
constexpr int kRowLeft = 20;
constexpr int kRightMargin = 20;
// The column starts below the page's description, which stands under the header band's line,
// so that it stands beside the page's content; without a description, below the line (which
// GrellErase draws 44 pixels below the top).
constexpr int kDescriptionId = 3757;
constexpr int kColumnTop = 48;

// The bottom of a page's description in the window's client coordinates (the window is the
// sheet, whose pages are its children, or a page); 0 without one.
int DescriptionBottom(win::HWND window) {
  win::HWND description = win::GetDlgItem(window, kDescriptionId);
  // When the window itself has no description, its direct children are searched, which are the
  // pages if it is the sheet; the first match is taken, visible or not.
  for (win::HWND child = win::GetWindow(window, win::GW_CHILD); child && !description;
       child = win::GetWindow(child, win::GW_HWNDNEXT))
    description = win::GetDlgItem(child, kDescriptionId);
  if (!description)
    return 0;
  win::RECT rect{};
  win::GetWindowRect(description, &rect);
  win::POINT bottom{rect.left, rect.bottom};
  win::ScreenToClient(window, &bottom);
  return bottom.y;
}

int ColumnTop(mfc::CWnd* window) {
  return window && window->m_hWnd ? std::max(kColumnTop, DescriptionBottom(window->m_hWnd))
                                  : kColumnTop;
}

}  // namespace

MigrationStatusInfo::MigrationStatusInfo() {
  for (int row = 0; row < kRowCount; ++row) {
    row_texts_[row] = LoadResourceString(kRowStrings[row]);
    row_ids_[row] = kFirstRowId + row;
  }
  mfc::CPalette* palette = nullptr;
  try {
    palette = GrellErase::Instance().GetPalette();
  } catch (const mfc::CResourceException&) {
    palette = nullptr;  // the mark is drawn without the wizard palette
  }
  if (marker_.LoadFromResource(kMarkerBitmap, palette, 0, 0, false)) {
    const win::BITMAP& size = marker_.GetBitmapInfo();
    marker_size_ = win::SIZE{size.bmWidth, size.bmHeight};
  }
}

MigrationStatusInfo::~MigrationStatusInfo() {
  DestroyControls();
}

void MigrationStatusInfo::Create(mfc::CWnd* window) {
  window_ = window;
  int left = kHeadingLeft, top = ColumnTop(window);
  for (int row = 0; row < kRowCount; ++row) {
    // Half a line below the heading, a value right under its label, a blank line before a label.
    double space = row == 0 ? 0 : row == 1 ? 0.5 : row % 2 == 0 ? 0 : 1;
    // On entry top is the previous row's top, and the call moves it on by the new row's height
    // plus the space. With 16-pixel text and a column top of 48, the first four rows start at 64,
    // 88, 104 and 136.
    CreateRowControl(row, left, &top, space);
    left = kRowLeft;
  }
  GrellStatic* heading = controls_[kHeading].get();
  // Weight and size change after CreateRowControl measured the row, so the control must be fitted
  // again to hold its text.
  heading->SetWeight(600);
  heading->SetTextColour(0);
  heading->SetPointSize(heading->GetPointSize() + 1);
  heading->FitToText();
  for (int row : {kMethodLabel, kTypeLabel, kProgressLabel, kSummaryLabel}) {
    controls_[row]->SetWeight(600);
    controls_[row]->FitToText();
  }
}

void MigrationStatusInfo::CreateRowControl(int row, int left, int* top, double space_factor) {
  auto control = std::make_unique<GrellStatic>();
  const std::string& text = row_texts_[row];
  control->CreateEx(0, "Static", text.c_str(), win::WS_CHILD, win::RECT{0, 0, 0, 0}, window_,
                    static_cast<win::UINT>(row_ids_[row]));
  control->SetTextColour(LoadColorResource(kTextColour));
  // Measured in the row's own font, so that the row is as high as the text it draws.
  win::SIZE extent{};
  {
    mfc::CClientDC dc(control.get());
    win::HGDIOBJ previous = dc.SelectObject(control->font());
    extent = dc.GetTextExtent(text);
    dc.SelectObject(previous);
  }
  *top += extent.cy + static_cast<int>(space_factor * extent.cy);
  // The right edge is counted from the window's left, not the row's: text 100 pixels wide gives
  // 120, so a control is 100 wide at left 20 and 112 wide at the heading's 8.
  win::RECT rect{left, *top, extent.cx + kRightMargin, *top + extent.cy};
  control->MoveWindow(rect);
  control->SetText(text);
  controls_[row] = std::move(control);
}

void MigrationStatusInfo::DestroyControls() {
  visible_ = false;
  for (auto& [row, control] : controls_) {
    if (window_ && window_->m_hWnd) {
      // Taken before the control goes, as the marker's place is computed from it; the marker lies
      // outside the control and needs erasing of its own.
      win::RECT mark = GetMarkerRect(row);
      window_->InvalidateRect(&mark, true);
    }
    control.reset();
  }
  controls_.clear();
  if (window_ && window_->m_hWnd)
    window_->UpdateWindow();
}

void MigrationStatusInfo::Show(bool show, mfc::CWnd* window) {
  if (show == visible_ && window == window_)
    return;
  visible_ = show;
  window_ = window;
  for (auto& [row, control] : controls_) {
    control->SetOwner(window);
    // Above the page they stand beside, which would otherwise cover them.
    if (show)
      control->SetWindowPos(nullptr, 0, 0, 0, 0,
                            win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
    control->ShowWindow(show ? win::SW_SHOW : win::SW_HIDE);
  }
}

void MigrationStatusInfo::SetText(int row, unsigned string_id) {
  auto found = controls_.find(row);
  std::string text = LoadResourceString(string_id);
  // The test uses the text loaded at construction, which SetText leaves unchanged: if that began
  // with a dash, a new text "Done" becomes "- Done".
  if (row_texts_[row].rfind('-', 0) == 0 && text.rfind('-', 0) != 0)
    text = "- " + text;
  if (found == controls_.end())
    return;
  found->second->SetText(text);
  if (visible_ && window_ && window_->m_hWnd) {
    win::RECT rect = GetWindowRectInParent(found->second->m_hWnd);
    window_->InvalidateRect(&rect, true);
  }
}

// Only records the row, at most once; nothing is painted or erased until a later drawing call.
void MigrationStatusInfo::SetHighlighted(int row, bool on) {
  auto found = std::find(marked_rows_.begin(), marked_rows_.end(), row);
  if (on && found == marked_rows_.end())
    marked_rows_.push_back(row);
  else if (!on && found != marked_rows_.end())
    marked_rows_.erase(found);
}

void MigrationStatusInfo::Redraw() {
  if (!visible_)
    return;
  // RDW_UPDATENOW makes the controls paint before the call returns, so the markers are drawn last.
  for (auto& [row, control] : controls_)
    control->RedrawWindow(nullptr, nullptr,
                          win::RDW_UPDATENOW | win::RDW_ERASE | win::RDW_INVALIDATE);
  DrawMarkers();
}

GrellStatic* MigrationStatusInfo::GetRowControl(int row) const {
  auto found = controls_.find(row);
  return found == controls_.end() ? nullptr : found->second.get();
}

win::RECT MigrationStatusInfo::GetMarkerRect(int row) const {
  auto found = controls_.find(row);
  if (found == controls_.end())
    return win::RECT{};
  // The marker ends at the control's left edge and starts 2 pixels below its top: a 16 by 12
  // marker beside a control at (20, 64) takes {4, 66, 20, 78}.
  win::RECT control = GetWindowRectInParent(found->second->m_hWnd);
  return win::RECT{control.left - marker_size_.cx, control.top + 2, control.left,
                   control.top + 2 + marker_size_.cy};
}

void MigrationStatusInfo::DrawMarkers() {
  if (!window_ || !marker_.GetSafeHandle())
    return;
  mfc::CPalette* palette = nullptr;
  try {
    palette = GrellErase::Instance().GetPalette();
  } catch (const mfc::CResourceException&) {
    palette = nullptr;
  }
  // This draws outside WM_PAINT, so a later repaint of that part of the window wipes the marks
  // until they are drawn again.
  mfc::CClientDC dc(window_);
  for (int row : marked_rows_) {
    win::RECT mark = GetMarkerRect(row);
    marker_.DrawTransparent(&dc, mark.left, mark.top, GetTransparentColor(), palette);
  }
}
