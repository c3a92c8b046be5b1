#include "shared/ui/window_helpers.h"

#include <algorithm>
#include <utility>

namespace {

thread_local int defer_depth = 0;
thread_local win::HDWP defer_batch = nullptr;

std::vector<win::HWND> Children(win::HWND window) {
  std::vector<win::HWND> children;
  for (win::HWND child = win::GetWindow(window, win::GW_CHILD); child;
       child = win::GetWindow(child, win::GW_HWNDNEXT))
    children.push_back(child);
  return children;
}

bool Intersect(const win::RECT& a, const win::RECT& b, win::RECT* both) {
  *both = win::RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
  return both->left < both->right && both->top < both->bottom;
}

}  // namespace

win::RECT GetClientRectangle(win::HWND window) {
  win::RECT rect{};
  win::GetClientRect(window, &rect);
  return rect;
}

win::RECT GetWindowRectInParent(win::HWND window) {
  win::RECT rect{};
  win::GetWindowRect(window, &rect);
  if (win::HWND parent = win::GetParent(window))
    win::MapWindowPoints(nullptr, parent, reinterpret_cast<win::POINT*>(&rect), 2);
  return rect;
}

void MoveWindowRect(win::HWND window, const win::RECT& rect, bool deferred) {
  constexpr win::UINT kFlags = win::SWP_NOACTIVATE | win::SWP_NOZORDER;
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (deferred && defer_batch) {
    if (win::HDWP batch = win::DeferWindowPos(defer_batch, window, nullptr, rect.left, rect.top,
                                              width, height, kFlags))
      defer_batch = batch;
    return;
  }
  win::SetWindowPos(window, nullptr, rect.left, rect.top, width, height, kFlags);
}

void ExcludeChildWindowsFromClip(win::HWND window, mfc::CDC* dc, bool only_parents) {
  for (win::HWND child : Children(window)) {
    if (only_parents && !win::GetWindow(child, win::GW_CHILD))
      continue;
    dc->ExcludeClipRect(GetWindowRectInParent(child));
  }
}

void InvalidateChildWindows(win::HWND window, const win::RECT* area) {
  for (win::HWND child : Children(window)) {
    if (!area) {
      win::InvalidateRect(child, nullptr, win::TRUE);
      InvalidateChildWindows(child, nullptr);
      continue;
    }
    win::RECT both{};
    if (!Intersect(GetWindowRectInParent(child), *area, &both))
      continue;
    win::InvalidateRect(child, &both, win::TRUE);
    InvalidateChildWindows(child, &both);
  }
}

std::string GetWindowClassName(win::HWND window) {
  char name[257] = {};
  win::GetClassName(window, name, 256);
  return name;
}

std::string GetWindowTextString(win::HWND window) {
  std::string text(static_cast<std::size_t>(win::GetWindowTextLength(window)) + 1, '\0');
  text.resize(static_cast<std::size_t>(
      win::GetWindowText(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

void SetWindowTextString(win::HWND window, const std::string& text) {
  win::SetWindowText(window, text.c_str());
}

bool IsMouseButtonDown() {
  return win::GetKeyState(win::VK_LBUTTON) < 0 || win::GetKeyState(win::VK_RBUTTON) < 0 ||
         win::GetKeyState(win::VK_MBUTTON) < 0;
}

AutoDeferWindowPos::AutoDeferWindowPos() {
  if (defer_depth++ == 0)
    defer_batch = win::BeginDeferWindowPos(32);
}

AutoDeferWindowPos::~AutoDeferWindowPos() {
  if (--defer_depth == 0 && defer_batch)
    win::EndDeferWindowPos(std::exchange(defer_batch, nullptr));
}

FocusKeeper::FocusKeeper() : focus_(win::GetFocus()) {}

FocusKeeper::~FocusKeeper() {
  if (!focus_ || !win::IsWindow(focus_))
    return;
  win::HWND parent = win::GetParent(focus_);
  win::HWND now = win::GetFocus();
  if (now && now != focus_ && win::GetParent(now) == parent)
    return;
  if (win::IsWindowEnabled(focus_)) {
    win::SetFocus(focus_);
  } else if (parent) {
    if (win::HWND next = win::GetNextDlgTabItem(parent, focus_, win::FALSE))
      win::SetFocus(next);
  }
}

ChildWindowDisabler::ChildWindowDisabler(win::HWND window) {
  for (win::HWND child : Children(window)) {
    if (win::IsWindowEnabled(child)) {
      win::EnableWindow(child, win::FALSE);
      disabled_.push_back(child);
    }
  }
}

ChildWindowDisabler::~ChildWindowDisabler() {
  for (win::HWND child : disabled_) {
    if (win::IsWindow(child))
      win::EnableWindow(child, win::TRUE);
  }
}

ZOrderKeeper::ZOrderKeeper(win::HWND window)
    : window_(window), style_(win::GetWindowLongPtr(window, win::GWL_STYLE)) {
  for (win::HWND before = win::GetWindow(window, win::GW_HWNDPREV); before;
       before = win::GetWindow(before, win::GW_HWNDPREV)) {
    if (win::GetParent(before) != window && win::GetWindow(before, win::GW_OWNER) != window) {
      previous_ = before;
      break;
    }
  }
}

ZOrderKeeper::~ZOrderKeeper() {
  if (!win::IsWindow(window_))
    return;
  if (previous_ && win::IsWindow(previous_))
    win::SetWindowPos(window_, previous_, 0, 0, 0, 0,
                      win::SWP_ASYNCWINDOWPOS | win::SWP_NOMOVE | win::SWP_NOSIZE);
  win::SetWindowLongPtr(window_, win::GWL_STYLE, style_);
}

MaskedDrawingSurface::MaskedDrawingSurface(int width, int height) {
  mfc::CDC* screen = mfc::CDC::FromHandle(win::GetDC(nullptr));
  image_dc_.CreateCompatibleDC(screen);
  mask_dc_.CreateCompatibleDC(screen);
  image_.CreateCompatibleBitmap(screen, width, height);
  mask_.CreateBitmap(width, height, 1, 1, nullptr);
  old_image_ = image_dc_.SelectObject(&image_);
  old_mask_ = mask_dc_.SelectObject(&mask_);
}

MaskedDrawingSurface::~MaskedDrawingSurface() {
  if (old_image_)
    image_dc_.SelectObject(old_image_);
  if (old_mask_)
    mask_dc_.SelectObject(old_mask_);
  image_.DeleteObject();
  mask_.DeleteObject();
}
