// The edit controls' side of the GUI layer: the single-line widget that keeps the window's
// text limit (EN_MAXTEXT for a character typed past it), and the edit and rich edit messages.
// Internal to platform/ui; used on the GUI thread.
#ifndef PLATFORM_UI_EDIT_CONTROL_H_
#define PLATFORM_UI_EDIT_CONTROL_H_

#include <QLineEdit>

#include "platform/ui/window_host.h"

namespace ui {

class LimitedLineEdit : public QLineEdit {
 public:
  LimitedLineEdit(win::HWND hwnd, const QString& text, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  win::HWND hwnd_;
};

// EM_GETSEL, EM_SETSEL, EM_SCROLLCARET, EM_LIMITTEXT, EM_GETLIMITTEXT, EM_STREAMIN,
// EM_SETOPTIONS and EM_GETOPTIONS of an edit or rich edit window; -1 for other messages.
win::LRESULT EditMessage(WindowState& state,
                         win::UINT message,
                         win::WPARAM wparam,
                         win::LPARAM lparam);

}  // namespace ui

#endif  // PLATFORM_UI_EDIT_CONTROL_H_
