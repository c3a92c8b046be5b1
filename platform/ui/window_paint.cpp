#include <QEvent>
#include <QPainter>
#include <QWidget>

#include "platform/ui/gdi_objects.h"
#include "platform/ui/paint.h"
#include "platform/ui/window_host.h"

namespace ui {
namespace {

// The window's picture at its client size (content kept at the top left); the store's lock must
// be held.
BitmapObject* Surface(WindowState& state) {
  win::RECT client{};
  win::GetClientRect(state.hwnd, &client);
  QSize size(std::max<int>(client.right, 1), std::max<int>(client.bottom, 1));
  BitmapObject* surface = FindGdi<BitmapObject>(state.surface);
  if (!surface) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    state.surface = AddGdi<win::HBITMAP>(BitmapObject{image});
    return FindGdi<BitmapObject>(state.surface);
  }
  if (surface->image.size() != size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter(&image).drawImage(0, 0, surface->image);
    surface->image = image;
  }
  return surface;
}

// A DC that draws on the window's picture. Several may draw on it at once, so the picture is
// not marked as selected.
win::HDC SurfaceDc(WindowState& state) {
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  std::lock_guard guard(GdiObjects().lock);
  if (DcObject* object = FindGdi<DcObject>(dc))
    object->bitmap = Surface(state);
  return dc;
}

// Forgets what the window drew: where it does not paint again, what lies beneath it shows, as
// the screen shows its parent's painting where a window that does not erase leaves its pixels.
void ClearSurface(WindowState& state) {
  std::lock_guard guard(GdiObjects().lock);
  Surface(state)->image.fill(Qt::transparent);
}

WindowState* GuiWindow(win::HWND hwnd) {
  WindowState* state = FindWindowState(hwnd);
  return state && state->widget ? state : nullptr;
}

win::HDC GetWindowDcOf(win::HWND hwnd) {
  WindowState* state = GuiWindow(hwnd);
  return state ? SurfaceDc(*state) : nullptr;
}

int ReleaseWindowDc(win::HWND hwnd, win::HDC dc) {
  if (!win::DeleteDC(dc))
    return 0;
  if (WindowState* state = GuiWindow(hwnd); state && state->self_painted)
    state->widget->update();  // shows what was drawn, without a WM_PAINT
  return 1;
}

// How many windows of this thread are in the WM_PAINT of a paint of the window system.
thread_local int painting = 0;

class PaintFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint && event->type() != QEvent::Resize)
      return false;
    auto* widget = static_cast<QWidget*>(watched);
    WindowState* state = FindWindowState(WindowOfWidget(widget));
    if (!state)
      return false;
    if (event->type() == QEvent::Resize) {
      state->invalid = state->erase = true;
      return false;
    }
    if (state->invalid) {
      state->self_painted = false;
      ++painting;
      win::SendMessage(state->hwnd, win::WM_PAINT, 0, 0);
      --painting;
      if (!(state = FindWindowState(WindowOfWidget(widget))))
        return true;  // destroyed while painting
    }
    if (!state->self_painted)
      return false;  // the widget paints itself
    QImage picture;
    {
      std::lock_guard guard(GdiObjects().lock);
      if (BitmapObject* surface = FindGdi<BitmapObject>(state->surface))
        picture = surface->image.copy();
    }
    QPainter(widget).drawImage(0, 0, picture);
    return true;
  }
};

}  // namespace

void InstallPaintFilter(WindowState& state) {
  static auto* filter = new PaintFilter;
  state.widget->installEventFilter(filter);
}

void UpdateNow(WindowState& state) {
  if (!state.widget)
    return;
  // Inside a paint the window system cannot paint a widget at once (it would paint the window
  // being painted again, inside its own painting): it is painted right after.
  if (painting)
    state.widget->update();
  else
    state.widget->repaint();
}

void InvalidateWindow(WindowState& state, bool erase) {
  state.invalid = true;
  state.erase = state.erase || erase;
  if (state.widget)
    state.widget->update();
}

win::LRESULT DefaultPaint(WindowState& state, win::UINT message, win::WPARAM wparam) {
  bool background = state.kind == WindowKind::kDialog || state.kind == WindowKind::kWindow;
  if (message == win::WM_ERASEBKGND) {
    auto dc = reinterpret_cast<win::HDC>(wparam);
    win::RECT client{};
    win::GetClientRect(state.hwnd, &client);
    // A static erases with the brush its parent gives it.
    win::HWND parent = background ? nullptr : win::GetParent(state.hwnd);
    auto given = reinterpret_cast<win::HBRUSH>(
        parent ? win::SendMessage(parent, win::WM_CTLCOLORSTATIC, wparam,
                                  reinterpret_cast<win::LPARAM>(state.hwnd))
               : 0);
    if (given && win::FillRect(dc, &client, given))
      return 1;
    win::HBRUSH brush = win::CreateSolidBrush(win::GetSysColor(win::COLOR_BTNFACE));
    win::FillRect(dc, &client, brush);
    win::DeleteObject(brush);
    return 1;
  }
  if (background) {
    win::PAINTSTRUCT paint{};
    win::BeginPaint(state.hwnd, &paint);
    win::EndPaint(state.hwnd, &paint);
  }
  return 0;
}

void RegisterWindowDcs() {
  win::SetWindowDcSource(win::WindowDcSource{GetWindowDcOf, ReleaseWindowDc});
}

void ForgetSurface(WindowState& state) {
  std::lock_guard guard(GdiObjects().lock);
  GdiObjects().objects.erase(state.surface);
  state.surface = nullptr;
}

}  // namespace ui

namespace win {

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  ui::WindowState* state = ui::GuiWindow(hwnd);
  if (!state || !paint) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  *paint = PAINTSTRUCT{ui::SurfaceDc(*state), FALSE, {}};
  GetClientRect(hwnd, &paint->rcPaint);
  bool erase = std::exchange(state->erase, false);
  state->invalid = false;
  state->self_painted = true;
  if (erase) {
    ui::ClearSurface(*state);
    paint->fErase =
        SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) ? FALSE : TRUE;
  }
  return paint->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
  return paint && DeleteDC(paint->hdc);
}

HDC GetWindowDC(HWND hwnd) {
  return GetDC(hwnd);
}

BOOL ValidateRect(HWND hwnd, const RECT*) {
  ui::WindowState* state = ui::GuiWindow(hwnd);
  if (!state)
    return FALSE;
  state->invalid = state->erase = false;
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT*, void*, UINT flags) {
  ui::WindowState* state = ui::GuiWindow(hwnd);
  if (!state)
    return FALSE;
  if (flags & RDW_INVALIDATE)
    ui::InvalidateWindow(*state, flags & RDW_ERASE);
  if (flags & RDW_VALIDATE)
    ValidateRect(hwnd, nullptr);
  if (flags & RDW_ALLCHILDREN) {
    for (HWND child : std::vector<HWND>(state->children))
      RedrawWindow(child, nullptr, nullptr, flags);
  }
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
    UpdateWindow(hwnd);
  return TRUE;
}

}  // namespace win
