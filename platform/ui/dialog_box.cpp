/*
 * Turns the bytes of a dialog template into a live window with its controls, and runs such a
 * window modally when asked. BuildDialog parses the template, derives the pixel size of a dialog
 * unit from the font, makes the frame and then the controls, and sends WM_INITDIALOG last.
 * RunDialogModally takes the finished window through its loop to destruction. The win functions
 * look up the template where needed and move the work to the GUI thread, since windows are built
 * on the thread that calls BuildDialog.
 */
#include "platform/ui/dialog_box.h"

#include <algorithm>
#include <cmath>

#include "platform/res/resource.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/control_site.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/fonts.h"
#include "platform/ui/gdi.h"
#include "platform/ui/gdi_draw.h"
#include "platform/ui/gui.h"
#include "platform/ui/icons.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/responder.h"
#include "platform/ui/user.h"
#include "platform/ui/window_host.h"
#include "platform/win/display.h"
#include "platform/win/error.h"
#include "platform/win/file_name.h"

namespace ui {
namespace {

// Pixels around the line of a combo box's selection field.
constexpr int kComboFieldBorder = 8;

// An icon control names its icon by resource id ("#n") in its text.
void SetTemplateIcon(win::HINSTANCE instance, win::HWND control, const DialogItem& item) {
  // For an SS_ICON control the text "#101" loads icon resource 101. If no such icon is found, the
  // control is left without one and the dialog is still built.
  if ((item.style & win::SS_TYPEMASK) != win::SS_ICON || item.text.size() < 2 ||
      item.text[0] != '#')
    return;
  auto id = static_cast<win::WORD>(std::stoul(item.text.substr(1)));
  if (win::HICON icon = win::LoadIcon(instance, win::MAKEINTRESOURCE(id)))
    win::SendMessage(control, win::STM_SETICON, reinterpret_cast<win::WPARAM>(icon), 0);
}

// The screen point that the dialog is placed from. A dialog to be centred, or one without an
// owner, gets the corner that centres it: 400 pixels wide on a 1920 pixel screen gives x = 760.
// Otherwise it is the top left of the owner's client area.
win::POINT Origin(const DialogTemplate& dialog, win::HWND owner, int width, int height) {
  if (dialog.style & win::DS_CENTER || !owner) {
    return {(win::GetSystemMetrics(win::SM_CXSCREEN) - width) / 2,
            (win::GetSystemMetrics(win::SM_CYSCREEN) - height) / 2};
  }
  win::POINT origin{0, 0};
  win::ClientToScreen(owner, &origin);
  return origin;
}

}  // namespace

win::HWND BuildDialog(win::HINSTANCE instance,
                      const void* data,
                      win::DWORD size,
                      win::HWND owner,
                      win::DLGPROC proc,
                      win::LPARAM param,
                      bool show) {
  RegisterWindowClasses();
  std::optional<DialogTemplate> dialog = ParseDialogTemplate(data, size);
  if (!dialog) {
    win::SetLastError(win::ERROR_INVALID_DATA);
    return nullptr;
  }
  // Dialog units follow from the template's font (the stock font without one).
  win::LOGFONT font = dialog->font_points > 0
                          ? DialogLogFont(dialog->font_face.c_str(), dialog->font_points)
                          : StockLogFont();
  const auto [unit_x, unit_y] = DialogUnitsOf(font);
  // Rounds to the nearest pixel, halves away from zero: 50 units at 1.75 pixels are 87.5 and
  // become 88. Each position and size is rounded by itself.
  auto px = [](short units, double unit) { return static_cast<int>(std::lround(units * unit)); };
  int width = px(dialog->cx, unit_x), height = px(dialog->cy, unit_y);
  bool child = dialog->style & win::WS_CHILD;
  win::POINT origin = child ? win::POINT{0, 0} : Origin(*dialog, owner, width, height);
  // WS_VISIBLE is held back so that the window does not appear before its controls exist and
  // WM_INITDIALOG has been handled. The template's own x and y are left out for a centred dialog,
  // which they would push off centre.
  win::HWND hwnd = win::CreateWindowEx(
      dialog->ex_style, "#32770", dialog->caption.c_str(), dialog->style & ~win::WS_VISIBLE,
      origin.x + (child || !(dialog->style & win::DS_CENTER) ? px(dialog->x, unit_x) : 0),
      origin.y + (child || !(dialog->style & win::DS_CENTER) ? px(dialog->y, unit_y) : 0), width,
      height, child ? owner : nullptr, nullptr, instance, nullptr);
  if (!hwnd)
    return nullptr;
  WindowState* state = FindWindowState(hwnd);
  // Only a child dialog gets `owner` as its parent window. For the others the parent passed above
  // is null, so the owner has to be recorded here.
  if (!child)
    SetOwner(*state, owner);
  state->unit_x = unit_x;
  state->unit_y = unit_y;
  state->dialog_font = win::CreateFontIndirect(&font);
  state->font = reinterpret_cast<win::WPARAM>(state->dialog_font);
  for (const DialogItem& item : dialog->items) {
    bool ordinal_text = item.text.size() > 1 && item.text[0] == '#';
    win::HWND control = nullptr;
    // An ActiveX control named by its class id gets a site in the dialog.
    if (std::optional<win::GUID> clsid = win::GuidFromString(item.class_name)) {
      const int left = px(item.x, unit_x), top = px(item.y, unit_y);
      control = CreateControlInWindow(
          hwnd, *clsid, item.style,
          win::RECT{left, top, left + px(item.cx, unit_x), top + px(item.cy, unit_y)}, item.id);
    } else {
      // With a font line of 13 pixels, a drop-down box given 98 pixels becomes 13 + 8 = 21 high,
      // while one given 18 keeps its 18.
      int height = px(item.cy, unit_y);
      // A drop-down combo box's template height is its dropped list's; the window is as high as
      // its selection field, a line of the dialog's font inside a border.
      if (win::NamesEqual(item.class_name, win::WC_COMBOBOX) &&
          (item.style & win::CBS_TYPEMASK) != win::CBS_SIMPLE)
        height = std::min(height, MetricsOf(font).height + kComboFieldBorder);
      control = win::CreateWindowEx(
          item.ex_style, item.class_name.c_str(), ordinal_text ? "" : item.text.c_str(),
          item.style | win::WS_CHILD, px(item.x, unit_x), px(item.y, unit_y), px(item.cx, unit_x),
          height, hwnd, reinterpret_cast<win::HMENU>(static_cast<win::UINT_PTR>(item.id)), instance,
          nullptr);
    }
    if (!control) {
      // DestroyWindow may change the last error, so the control's own error is kept across it for
      // the caller. One failed control gives up the whole dialog.
      win::DWORD error = win::GetLastError();
      win::DestroyWindow(hwnd);
      win::SetLastError(error);
      return nullptr;
    }
    win::SendMessage(control, win::WM_SETFONT, reinterpret_cast<win::WPARAM>(state->dialog_font),
                     0);
    SetTemplateIcon(instance, control, item);
    // The low style bits mean something different in each window class, so the class is tested as
    // well. The first default button wins; later ones leave default_id alone.
    if ((item.style & win::BS_TYPEMASK) == win::BS_DEFPUSHBUTTON && item.class_name == "Button" &&
        !state->default_id)
      state->default_id = item.id;
  }
  // Stored only after the loop over the items, so the state holds no dialog procedure while the
  // controls are being made. It must be in place before WM_INITDIALOG is sent below.
  state->dialog_proc = proc;
  state->dialog_param = param;
  win::HWND first = win::GetNextDlgTabItem(hwnd, nullptr, win::FALSE);
  // A nonzero answer asks for the focus to go to the first tab stop; zero means that the handler
  // has placed the focus itself, and it is not moved.
  if (win::SendMessage(hwnd, win::WM_INITDIALOG, reinterpret_cast<win::WPARAM>(first), param) &&
      first)
    win::SetFocus(first);
  // The WM_INITDIALOG handler may have destroyed the window, hence the IsWindow test.
  if (show && win::IsWindow(hwnd) && (dialog->style & win::WS_VISIBLE))
    win::ShowWindow(hwnd, win::SW_SHOWNORMAL);
  return hwnd;
}

const void* FindDialogTemplate(win::HINSTANCE instance, const char* name, win::DWORD* size) {
  win::HRSRC resource = win::FindResource(instance, name, win::RT_DIALOG);
  if (!resource)
    return nullptr;
  *size = win::SizeofResource(instance, resource);
  return win::LockResource(win::LoadResource(instance, resource));
}

win::INT_PTR RunDialogModally(win::HWND dialog, win::HWND owner) {
  // Remembers whether this call did the disabling. An owner that an outer modal dialog has already
  // disabled must still be disabled when this one ends.
  bool disabled_owner = owner && win::IsWindowEnabled(owner);
  if (disabled_owner)
    win::EnableWindow(owner, win::FALSE);
  win::INT_PTR result = 0;
  RunModalLoop(dialog, [&] { return !IsDialogEnded(dialog, &result); });
  Responder::Instance().NoteAnswer(dialog, result);
  // The owner is enabled before the dialog is destroyed, because a disabled window cannot take
  // over the activation, which would then go to some other window.
  if (disabled_owner)
    win::EnableWindow(owner, win::TRUE);
  if (win::IsWindow(dialog))
    win::DestroyWindow(dialog);
  return result;
}

}  // namespace ui

namespace win {

HWND CreateDialogIndirectParam(HINSTANCE instance,
                               const void* dialog_template,
                               DWORD size,
                               HWND owner,
                               DLGPROC proc,
                               LPARAM param) {
  // The lambda writes to this local by reference, so the code relies on RunOnGuiThread returning
  // only after the lambda has run.
  HWND hwnd = nullptr;
  ui::RunOnGuiThread(
      [&] { hwnd = ui::BuildDialog(instance, dialog_template, size, owner, proc, param, true); });
  return hwnd;
}

HWND CreateDialogParam(HINSTANCE instance,
                       const char* template_name,
                       HWND owner,
                       DLGPROC proc,
                       LPARAM param) {
  DWORD size = 0;
  const void* data = ui::FindDialogTemplate(instance, template_name, &size);
  return data ? CreateDialogIndirectParam(instance, data, size, owner, proc, param) : nullptr;
}

INT_PTR DialogBoxParam(HINSTANCE instance,
                       const char* template_name,
                       HWND owner,
                       DLGPROC proc,
                       LPARAM param) {
  DWORD size = 0;
  const void* data = ui::FindDialogTemplate(instance, template_name, &size);
  if (!data)
    return -1;
  // Stays -1 when BuildDialog fails, so a caller can tell that from a dialog ended with 0.
  INT_PTR result = -1;
  ui::RunOnGuiThread([&] {
    HWND dialog = ui::BuildDialog(instance, data, size, owner, proc, param, false);
    if (dialog)
      result = ui::RunDialogModally(dialog, owner);
  });
  return result;
}

}  // namespace win
