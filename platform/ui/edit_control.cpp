/*
 * Gives Qt line edits the text limit, selection, streaming and option messages of a Win32 edit.
 * WindowState is what the parts share: EM_LIMITTEXT stores a limit there that the key handler
 * looks up at each key press, and EM_SETOPTIONS keeps the option bits there and passes the
 * read-only one on to the widget. Streamed text is first collected whole, then turned from RTF
 * into plain text if the caller says it is RTF, and set through WM_SETTEXT.
 */
#include "platform/ui/edit_control.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/ui/gui_internal.h"
#include "platform/ui/rich_edit_ctrl.h"
#include "platform/ui/rtf_text.h"

namespace ui {
namespace {

constexpr int kDefaultLimit = 30000;  // an edit's limit before EM_LIMITTEXT

// Reads the whole stream; the bytes taken.
std::string ReadStream(win::EDITSTREAM& stream) {
  std::string bytes;
  win::BYTE buffer[4096];
  stream.dwError = 0;
  // Ends at the first error or at a read of no bytes. Bytes taken before an error are still
  // returned, and the error stays in the caller's dwError.
  for (;;) {
    win::LONG read = 0;
    stream.dwError = stream.pfnCallback(stream.dwCookie, buffer, sizeof buffer, &read);
    if (stream.dwError || read <= 0)
      break;
    // The callback reports its own count, so it is capped at the buffer's size to keep the append
    // inside the array.
    bytes.append(reinterpret_cast<const char*>(buffer),
                 static_cast<std::size_t>(std::min<win::LONG>(read, sizeof buffer)));
  }
  return bytes;
}

void SetEditText(WindowState& state, const std::string& text) {
  win::SendMessage(state.hwnd, win::WM_SETTEXT, 0, reinterpret_cast<win::LPARAM>(text.c_str()));
}

}  // namespace

LimitedLineEdit::LimitedLineEdit(win::HWND hwnd, const QString& text, QWidget* parent)
    : QLineEdit(text, parent), hwnd_(hwnd) {}

void LimitedLineEdit::keyPressEvent(QKeyEvent* event) {
  WindowState* state = FindWindowState(hwnd_);
  // A stored limit of 0 means none was set, so EM_LIMITTEXT with 0 brings the default back.
  int limit = state && state->edit_limit ? state->edit_limit : kDefaultLimit;
  QString typed = event->text();
  bool printable = !typed.isEmpty() && typed[0].isPrint();
  // Typing replaces the selection, so selected characters don't count. With a limit of 10 and 10
  // characters, a key makes 11 and is refused; with 3 of them selected it makes 8 and passes. Keys
  // without printable text, such as Backspace, pass even at the limit.
  if (printable && text().size() - selectedText().size() + typed.size() > limit) {
    win::HWND parent = win::GetParent(hwnd_);
    if (parent)
      win::SendMessage(
          parent, win::WM_COMMAND,
          win::MAKEWPARAM(static_cast<win::WORD>(win::GetDlgCtrlID(hwnd_)), win::EN_MAXTEXT),
          reinterpret_cast<win::LPARAM>(hwnd_));
    return;
  }
  QLineEdit::keyPressEvent(event);
}

win::LRESULT EditMessage(WindowState& state,
                         win::UINT message,
                         win::WPARAM wparam,
                         win::LPARAM lparam) {
  switch (message) {
    case win::EM_SETSEL:
      if (auto* line = qobject_cast<QLineEdit*>(state.widget.data())) {
        const int length = static_cast<int>(line->text().size());
        auto first = static_cast<int>(static_cast<win::INT_PTR>(wparam));
        auto last = static_cast<int>(lparam);
        // A negative start removes the selection, whatever the end is.
        if (first < 0) {
          line->deselect();
          return 0;
        }
        // A negative end means the end of the text: 0 and -1 on "hello" select from 0 to 5.
        if (last < 0 || last > length)
          last = length;
        first = std::min(first, length);
        // QLineEdit takes a start and a length, so a reversed pair is put in order: 4 and 1 become
        // start 1, length 3.
        line->setSelection(std::min(first, last), std::abs(last - first));
      }
      return 0;
    case win::EM_GETSEL: {
      auto* line = qobject_cast<QLineEdit*>(state.widget.data());
      if (!line)
        return 0;
      // Without a selection both ends are the caret's position.
      const int first = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
      const int last = line->hasSelectedText() ? line->selectionEnd() : first;
      return static_cast<win::LRESULT>(
          win::MAKELONG(static_cast<win::WORD>(first), static_cast<win::WORD>(last)));
    }
    case win::EM_SCROLLCARET:
      // The line edit keeps its caret in view by itself.
      return 0;
    case win::EM_LIMITTEXT:
      state.edit_limit = static_cast<int>(wparam);
      return 0;
    case win::EM_GETLIMITTEXT:
      return state.edit_limit ? state.edit_limit : kDefaultLimit;
    case win::EM_STREAMIN: {
      auto* stream = reinterpret_cast<win::EDITSTREAM*>(lparam);
      if (!stream || !stream->pfnCallback)
        return 0;
      std::string bytes = ReadStream(*stream);
      SetEditText(state, (wparam & win::SF_RTF) ? RtfToText(bytes) : bytes);
      // The count is of the bytes read from the stream, not of the text left after the RTF
      // conversion.
      return static_cast<win::LRESULT>(bytes.size());
    }
    case win::EM_SETOPTIONS: {
      auto flags = static_cast<win::DWORD>(lparam);
      switch (wparam) {
        case win::ECOOP_SET:
          state.edit_options = flags;
          break;
        case win::ECOOP_OR:
          state.edit_options |= flags;
          break;
        case win::ECOOP_AND:
          state.edit_options &= flags;
          break;
        case win::ECOOP_XOR:
          state.edit_options ^= flags;
          break;
        default:
          break;
      }
      // Read from the stored bits after the operation, so that an ECOOP_AND without ECO_READONLY
      // makes the field editable again.
      bool read_only = state.edit_options & win::ECO_READONLY;
      if (auto* edit = qobject_cast<QPlainTextEdit*>(state.widget.data()))
        edit->setReadOnly(read_only);
      else if (auto* line = qobject_cast<QLineEdit*>(state.widget.data()))
        line->setReadOnly(read_only);
      return static_cast<win::LRESULT>(state.edit_options);
    }
    case win::EM_GETOPTIONS:
      return static_cast<win::LRESULT>(state.edit_options);
    default:
      return -1;
  }
}

}  // namespace ui
