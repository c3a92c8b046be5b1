// Small window helpers and scope objects shared by the engine's dialogs, the wizard's windows
// and the XML-driven controls.
#ifndef SHARED_UI_WINDOW_HELPERS_H_
#define SHARED_UI_WINDOW_HELPERS_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dc.h"
#include "platform/ui/user.h"

win::RECT GetClientRectangle(win::HWND window);
// In the client coordinates of its parent; screen coordinates when it has none.
win::RECT GetWindowRectInParent(win::HWND window);
// SetWindowPos without activating or reordering; `deferred` adds it to the current batch of the
// innermost AutoDeferWindowPos instead (at once when there is none).
void MoveWindowRect(win::HWND window, const win::RECT& rect, bool deferred);
// Excludes from the DC's clipping region the rectangles of the window's children (with
// `only_parents`, only of the children that have children of their own).
void ExcludeChildWindowsFromClip(win::HWND window, mfc::CDC* dc, bool only_parents);
// Invalidates (erasing) every child window, recursively; with `area`, only the children that
// meet it, each with the intersection, which is passed on to its own children.
void InvalidateChildWindows(win::HWND window, const win::RECT* area);
std::string GetWindowClassName(win::HWND window);
std::string GetWindowTextString(win::HWND window);
void SetWindowTextString(win::HWND window, const std::string& text);
bool IsMouseButtonDown();

// The outermost one begins a batch of window moves (for 32 windows) and ends it when it ends;
// nested ones only count.
class AutoDeferWindowPos {
 public:
  AutoDeferWindowPos();
  ~AutoDeferWindowPos();
  AutoDeferWindowPos(const AutoDeferWindowPos&) = delete;
  AutoDeferWindowPos& operator=(const AutoDeferWindowPos&) = delete;
};

// Gives the focus back, when it ends, to the window that had it (or to the next tab item after
// it when it is disabled), unless the focus is now on a sibling of that window.
class FocusKeeper {
 public:
  FocusKeeper();
  ~FocusKeeper();
  FocusKeeper(const FocusKeeper&) = delete;
  FocusKeeper& operator=(const FocusKeeper&) = delete;

 private:
  win::HWND focus_;
};

// Disables the enabled children of a window while it lives, then enables them again (those that
// still exist) and gives the focus back.
class ChildWindowDisabler : public FocusKeeper {
 public:
  explicit ChildWindowDisabler(win::HWND window);
  ~ChildWindowDisabler();

 private:
  std::vector<win::HWND> disabled_;
};

// Puts the window back after the window that preceded it in the z-order (the nearest one whose
// parent or owner is not the window itself) and restores its style when it ends.
class ZOrderKeeper {
 public:
  explicit ZOrderKeeper(win::HWND window);
  ~ZOrderKeeper();
  ZOrderKeeper(const ZOrderKeeper&) = delete;
  ZOrderKeeper& operator=(const ZOrderKeeper&) = delete;

 private:
  win::HWND window_;
  win::HWND previous_ = nullptr;
  win::LONG_PTR style_;
};

// Two memory DCs compatible with the screen: one with a colour bitmap, one with a monochrome
// mask of the same size; both bitmaps are put out and deleted when it ends.
class MaskedDrawingSurface {
 public:
  MaskedDrawingSurface(int width, int height);
  ~MaskedDrawingSurface();
  MaskedDrawingSurface(const MaskedDrawingSurface&) = delete;
  MaskedDrawingSurface& operator=(const MaskedDrawingSurface&) = delete;

  mfc::CDC& GetImageDC() { return image_dc_; }
  mfc::CDC& GetMaskDC() { return mask_dc_; }

 private:
  mfc::CDC image_dc_;
  mfc::CDC mask_dc_;
  mfc::CBitmap image_;
  mfc::CBitmap mask_;
  mfc::CBitmap* old_image_ = nullptr;
  mfc::CBitmap* old_mask_ = nullptr;
};

#endif  // SHARED_UI_WINDOW_HELPERS_H_
