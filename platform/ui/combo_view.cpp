// "ComboBox" (a drop-down list) and "ComboBoxEx32", drawn by the layer itself. The combo box
// shows its selected item with a drop-down button at its right; the arrow keys choose another
// item and a click opens the list. The extended combo box keeps an inner combo box over its
// whole client area and adds an image, a selected image and a parameter to each item; it passes
// the inner box's notifications on to its own parent and tells it of items inserted and deleted.
#include <QMenu>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/combo_box.h"
#include "platform/ui/gdi_draw.h"
#include "platform/ui/input.h"
#include "platform/ui/native_control.h"
#include "platform/ui/user.h"
#include "platform/win/display.h"
#include "platform/win/file_name.h"

namespace ui {
namespace {

// Two controls work as a pair here. The plain box owns the item texts and the selection; its keys
// and its menu both go through Choose, the one place that raises CBN_SELCHANGE. The extended box
// creates a plain box as its child on WM_CREATE, hands it a painter and otherwise works it through
// window messages. It holds the extra item data in a second list, matched to the child's texts by
// index, so an insertion or deletion has to reach both lists. Drawing runs the other way: the
// child's Paint calls back into DrawItem with the selected index.
constexpr int kMargin = 3;

// An item's index is its position in entries_. selected_ is -1 or a valid index, so the cases that
// insert, delete or clear items adjust it in the same step.
class ComboBox : public NativeControl {
 public:
  using NativeControl::NativeControl;

  // Set by an extended combo box: draws item `index` (-1: none) in the rectangle.
  using ItemPainter = std::function<void(win::HDC dc, const win::RECT& rect, int index)>;
  // With a painter set, Paint leaves the selected item to it, and an empty box also passes
  // WM_ERASEBKGND to its parent.
  void SetItemPainter(ItemPainter painter) { painter_ = std::move(painter); }

  win::LRESULT Handle(win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
  void Paint(win::HDC dc) override;

 private:
  struct Entry {
    std::string text;
    win::LPARAM data = 0;
  };

  // Signed, so that an index of -1 compares correctly and Count() - 1 is -1 for an empty list.
  int Count() const { return static_cast<int>(entries_.size()); }
  bool Valid(int index) const { return index >= 0 && index < Count(); }
  // A person's choice: selects and tells the parent.
  void Choose(int index);
  void DropDown();

  std::vector<Entry> entries_;
  // -1 means no selection; CB_GETCURSEL returns it as it is, which callers read as CB_ERR.
  int selected_ = -1;
  ItemPainter painter_;
};

// Rejects an index outside the list, so the key and menu handlers can pass a computed index
// without checking it. Choosing the item already selected does nothing, so the parent hears of
// real changes only.
void ComboBox::Choose(int index) {
  if (!Valid(index) || index == selected_)
    return;
  // Stored before the notification, so a parent that asks for CB_GETCURSEL while handling
  // CBN_SELCHANGE gets the new item.
  selected_ = index;
  Repaint();
  Notify(hwnd(), win::CBN_SELCHANGE);
}

// Shows the items as a menu and waits in exec until it closes. An empty list opens nothing and
// sends neither CBN_DROPDOWN nor CBN_CLOSEUP.
void ComboBox::DropDown() {
  WindowState* state = FindWindowState(hwnd());
  if (!state || !state->widget || entries_.empty())
    return;
  QMenu menu(state->widget);
  for (int i = 0; i < Count(); ++i) {
    QAction* action = menu.addAction(QString::fromLatin1(entries_[i].text.c_str()));
    // The action carries its index, so items with the same text can still be told apart.
    action->setData(i);
  }
  Notify(hwnd(), win::CBN_DROPDOWN);
  // The point (0, height) is the widget's lower left corner, so the menu hangs below the box. exec
  // returns null when the menu is dismissed, and the selection then stays.
  QAction* chosen = menu.exec(state->widget->mapToGlobal(QPoint(0, state->widget->height())));
  // CBN_CLOSEUP is sent whether or not an item was chosen, and comes before the CBN_SELCHANGE that
  // Choose may send.
  Notify(hwnd(), win::CBN_CLOSEUP);
  if (chosen)
    Choose(chosen->data().toInt());
}

// Draws from the outside in: frame, button, arrow, then the selected item in the space that is
// left.
void ComboBox::Paint(win::HDC dc) {
  const int width = ClientWidth();
  const int height = ClientHeight();
  win::HBRUSH frame = win::CreateSolidBrush(win::GetSysColor(win::COLOR_BTNSHADOW));
  // FillRect leaves out the right and bottom edges, so these are strips one pixel thick: at height
  // 24 the lower one covers row 23 only.
  win::RECT edges[] = {{0, 0, width, 1},
                       {0, height - 1, width, height},
                       {0, 0, 1, height},
                       {width - 1, 0, width, height}};
  for (win::RECT& edge : edges)
    win::FillRect(dc, &edge, frame);
  // Each brush is created for this call and has to be deleted here, or every repaint would leak
  // one.
  win::DeleteObject(frame);
  const int thumb = win::GetSystemMetrics(win::SM_CXHTHUMB);
  // The button lies inside the frame. At width 100, height 24 and a thumb width of 17 it is {82,
  // 1, 99, 23}.
  win::RECT button{width - 1 - thumb, 1, width - 1, height - 1};
  win::HBRUSH face = win::CreateSolidBrush(win::GetSysColor(win::COLOR_BTNFACE));
  win::FillRect(dc, &button, face);
  win::DeleteObject(face);
  win::SetBkMode(dc, win::TRANSPARENT);
  // The painter relies on the font, background mode and text colour set here, as DrawItem sets
  // none of them itself.
  win::SelectObject(dc, win::GetStockObject(win::DEFAULT_GUI_FONT));
  // A disabled combo shows its arrow and selection in grey.
  const win::COLORREF ink =
      win::GetSysColor(win::IsWindowEnabled(hwnd()) ? win::COLOR_WINDOWTEXT : win::COLOR_GRAYTEXT);
  win::SetTextColor(dc, ink);
  // The arrow: a triangle pointing down, 7 pixels wide and 4 high, in the button's middle.
  win::HBRUSH arrow = win::CreateSolidBrush(ink);
  // For the button {82, 1, 99, 23} this gives middle_x 90 and top 10, so the arrow covers rows 10
  // to 13.
  const int middle_x = (button.left + button.right) / 2;
  const int top = (button.top + button.bottom) / 2 - 2;
  // A row is 7 - 2 * row pixels wide: 87 to 93 in the first row, then 5 and 3 pixels, and pixel 90
  // alone in the last.
  for (int row = 0; row < 4; ++row) {
    win::RECT line{middle_x - 3 + row, top + row, middle_x + 4 - row, top + row + 1};
    win::FillRect(dc, &line, arrow);
  }
  win::DeleteObject(arrow);
  win::RECT item{kMargin, 1, button.left - 1, height - 1};
  if (painter_) {
    // The painter is called even with nothing selected and has to accept -1.
    painter_(dc, item, selected_);
  } else if (Valid(selected_)) {
    win::DrawText(dc, entries_[selected_].text.c_str(), -1, &item,
                  win::DT_LEFT | win::DT_VCENTER | win::DT_SINGLELINE | win::DT_NOPREFIX);
  }
}

win::LRESULT ComboBox::Handle(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  // Read for all messages, though only some carry an index in wparam. The cast turns a WPARAM of
  // -1 back into -1.
  const int index = static_cast<int>(wparam);
  switch (message) {
    case win::CB_ADDSTRING:
    case win::CB_INSERTSTRING: {
      const char* text = reinterpret_cast<const char*>(lparam);
      // CB_ADDSTRING ignores the index. For CB_INSERTSTRING an index out of range appends: with 3
      // items both -1 and 7 give 3.
      int at = message == win::CB_ADDSTRING || index < 0 || index > Count() ? Count() : index;
      // A sorted list places an added string before the first that sorts after it, as the
      // system's case-insensitive comparison orders them.
      if (message == win::CB_ADDSTRING && (Style() & win::CBS_SORT))
        at = static_cast<int>(
            std::upper_bound(entries_.begin(), entries_.end(), std::string(text ? text : ""),
                             [](const std::string& added, const Entry& entry) {
                               // Both sides are folded, so case has no effect. Adding "beta" to
                               // "Alpha", "Beta", "Gamma" stops at "Gamma" and gives index 2,
                               // behind the equal name.
                               return win::FoldName(added) < win::FoldName(entry.text);
                             }) -
            entries_.begin());
      entries_.insert(entries_.begin() + at, Entry{text ? text : "", 0});
      // Keeps the same item selected when it moves down: with item 1 selected, an insertion at 1
      // makes it 2. No selection (-1) is never reached, as at is not negative.
      if (selected_ >= at)
        ++selected_;
      Repaint();
      return at;
    }
    case win::CB_DELETESTRING:
      if (!Valid(index))
        return win::CB_ERR;
      entries_.erase(entries_.begin() + index);
      // Deleting the selected item clears the selection without a notification; deleting one above
      // it moves the index up, so 3 becomes 2.
      if (selected_ == index)
        selected_ = -1;
      else if (selected_ > index)
        --selected_;
      Repaint();
      return Count();
    case win::CB_RESETCONTENT:
      entries_.clear();
      selected_ = -1;
      Repaint();
      return 0;
    case win::CB_GETCOUNT:
      return Count();
    case win::CB_GETCURSEL:
      return selected_;
    case win::CB_SETCURSEL:
      // No notification: only a person's choice raises CBN_SELCHANGE.
      selected_ = Valid(index) ? index : -1;
      Repaint();
      // Passing -1 clears the selection and still returns CB_ERR, so that result does not always
      // mean a failure.
      return Valid(index) ? index : win::CB_ERR;
    case win::CB_GETLBTEXTLEN:
      return Valid(index) ? static_cast<win::LRESULT>(entries_[index].text.size()) : win::CB_ERR;
    case win::CB_GETLBTEXT:
      if (!Valid(index) || !lparam)
        return win::CB_ERR;
      // No length is checked, as the message carries none: the caller's buffer must hold the
      // CB_GETLBTEXTLEN result plus one for the terminator.
      std::copy(entries_[index].text.begin(), entries_[index].text.end(),
                reinterpret_cast<char*>(lparam));
      reinterpret_cast<char*>(lparam)[entries_[index].text.size()] = '\0';
      return static_cast<win::LRESULT>(entries_[index].text.size());
    case win::CB_FINDSTRINGEXACT: {
      const char* text = reinterpret_cast<const char*>(lparam);
      // The search begins after the given item, so -1 starts at item 0. A null text ends the loop
      // at once and gives CB_ERR.
      for (int i = std::max(index + 1, 0); text && i < Count(); ++i) {
        if (win::NamesEqual(entries_[i].text, text))
          return i;
      }
      return win::CB_ERR;
    }
    case win::CB_GETITEMDATA:
      return Valid(index) ? entries_[index].data : win::CB_ERR;
    case win::CB_SETITEMDATA:
      if (!Valid(index))
        return win::CB_ERR;
      entries_[index].data = lparam;
      return 0;
    case win::CB_GETDROPPEDSTATE:
      return 0;
    case win::WM_KEYDOWN:
      switch (index) {
        case win::VK_UP:
          // With nothing selected, max(-2, 0) picks the first item. On the first item the index
          // stays 0 and Choose ignores it.
          Choose(std::max(selected_ - 1, 0));
          break;
        case win::VK_DOWN:
          // Stops at the last item. In an empty list this is min(0, -1) = -1, which Choose
          // rejects.
          Choose(std::min(selected_ + 1, Count() - 1));
          break;
        case win::VK_HOME:
          Choose(0);
          break;
        case win::VK_END:
          Choose(Count() - 1);
          break;
        default:
          break;
      }
      return 0;
    case win::WM_LBUTTONDOWN:
      // Focus is taken first because DropDown does not return until the menu has closed.
      win::SetFocus(hwnd());
      DropDown();
      return 0;
    case win::WM_SETFOCUS:
      Repaint();
      Notify(hwnd(), win::CBN_SETFOCUS);
      return 0;
    case win::WM_KILLFOCUS:
      Repaint();
      Notify(hwnd(), win::CBN_KILLFOCUS);
      return 0;
    case win::WM_ERASEBKGND:
      // An empty box inside an extended combo box shows what its parent draws there.
      if (entries_.empty() && painter_) {
        return win::SendMessage(win::GetParent(hwnd()), win::WM_ERASEBKGND, wparam, lparam);
      }
      return ControlDefaults(hwnd(), message, wparam, lparam);
    default:
      return ControlDefaults(hwnd(), message, wparam, lparam);
  }
}

// Texts and selection live in the inner box, the rest in extras_. Both lists must have the same
// length and order, because an index is used unchanged in either.
class ComboBoxEx : public NativeControl {
 public:
  using NativeControl::NativeControl;

  win::LRESULT Handle(win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
  // Nothing to draw, as the inner box covers the client area.
  void Paint(win::HDC) override {}

 private:
  // -1 means no image; DrawItem skips negative image numbers.
  struct Extra {
    int image = -1;
    int selected_image = -1;
    int overlay = 0;
    int indent = 0;
    win::LPARAM param = 0;
  };

  int Count() const { return static_cast<int>(extras_.size()); }
  bool Valid(int index) const { return index >= 0 && index < Count(); }
  // Without an inner window the result is CB_ERR, which callers treat like a bad index.
  win::LRESULT Inner(win::UINT message, win::WPARAM wparam = 0, win::LPARAM lparam = 0) const {
    return combo_ ? win::SendMessage(combo_, message, wparam, lparam) : win::CB_ERR;
  }
  std::string TextOf(int index) const;
  int Insert(const win::COMBOBOXEXITEM& item);
  bool Set(const win::COMBOBOXEXITEM& item);
  bool Get(win::COMBOBOXEXITEM& item) const;
  bool Delete(int index);
  void DrawItem(win::HDC dc, const win::RECT& rect, int index);
  void NotifyItem(win::UINT code, int index);

  win::HWND combo_ = nullptr;
  std::vector<Extra> extras_;
  // Supplied by the program through CBEM_SETIMAGELIST and not destroyed here; the setter hands the
  // former list back.
  win::HIMAGELIST images_ = nullptr;
  win::DWORD extended_ = 0;
  bool unicode_ = false;
};

// Returns an empty string for a bad index as well as for an empty text.
std::string ComboBoxEx::TextOf(int index) const {
  const auto length = Inner(win::CB_GETLBTEXTLEN, static_cast<win::WPARAM>(index));
  if (length < 0)
    return {};
  // One byte more than the text, because CB_GETLBTEXT also writes a terminator; the resize below
  // drops it again.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  Inner(win::CB_GETLBTEXT, static_cast<win::WPARAM>(index),
        reinterpret_cast<win::LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// Sends a full description of the item. The index must be valid in extras_, so Insert calls this
// after adding the item and Delete before removing it.
void ComboBoxEx::NotifyItem(win::UINT code, int index) {
  win::NMCOMBOBOXEX info{};
  info.ceItem.mask = win::CBEIF_TEXT | win::CBEIF_IMAGE | win::CBEIF_SELECTEDIMAGE |
                     win::CBEIF_OVERLAY | win::CBEIF_INDENT | win::CBEIF_LPARAM;
  info.ceItem.iItem = index;
  // This local copy backs pszText, so the pointer is good only until SendNotify returns.
  std::string text = TextOf(index);
  info.ceItem.pszText = text.data();
  info.ceItem.cchTextMax = static_cast<int>(text.size()) + 1;
  const Extra& extra = extras_[static_cast<std::size_t>(index)];
  info.ceItem.iImage = extra.image;
  info.ceItem.iSelectedImage = extra.selected_image;
  info.ceItem.iOverlay = extra.overlay;
  info.ceItem.iIndent = extra.indent;
  info.ceItem.lParam = extra.param;
  SendNotify(hwnd(), &info.hdr, code);
}

// Adds the text to the inner box, then the extra data at the same place, and tells the parent
// last, when the item is complete. If the inner box refuses, extras_ stays untouched and the
// result is -1.
int ComboBoxEx::Insert(const win::COMBOBOXEXITEM& item) {
  const int at = item.iItem < 0 || item.iItem > Count() ? Count() : static_cast<int>(item.iItem);
  const char* text = (item.mask & win::CBEIF_TEXT) && item.pszText ? item.pszText : "";
  if (Inner(win::CB_INSERTSTRING, static_cast<win::WPARAM>(at),
            reinterpret_cast<win::LPARAM>(text)) < 0)
    return -1;
  Extra extra;
  extras_.insert(extras_.begin() + at, extra);
  // The text bit is removed because the inner box already has the text. Members not named in the
  // mask keep the defaults of Extra.
  Set(win::COMBOBOXEXITEM{item.mask & ~win::CBEIF_TEXT, at, nullptr, 0, item.iImage,
                          item.iSelectedImage, item.iOverlay, item.iIndent, item.lParam});
  NotifyItem(win::CBEN_INSERTITEM, at);
  return at;
}

// Changes only the members named in the mask. A null text with CBEIF_TEXT set becomes an empty
// one.
bool ComboBoxEx::Set(const win::COMBOBOXEXITEM& item) {
  const int index = static_cast<int>(item.iItem);
  if (!Valid(index))
    return false;
  Extra& extra = extras_[static_cast<std::size_t>(index)];
  if (item.mask & win::CBEIF_TEXT) {
    // A text is replaced by deleting and inserting it again. With item 3 selected and item 1
    // changed, the selection goes from 3 to 2 and back to 3; if the changed item is the selected
    // one, deletion clears the selection and it has to be restored.
    const int selected = static_cast<int>(Inner(win::CB_GETCURSEL));
    Inner(win::CB_DELETESTRING, static_cast<win::WPARAM>(index));
    Inner(win::CB_INSERTSTRING, static_cast<win::WPARAM>(index),
          reinterpret_cast<win::LPARAM>(item.pszText ? item.pszText : ""));
    if (selected == index)
      Inner(win::CB_SETCURSEL, static_cast<win::WPARAM>(index));
  }
  if (item.mask & win::CBEIF_IMAGE)
    extra.image = item.iImage;
  if (item.mask & win::CBEIF_SELECTEDIMAGE)
    extra.selected_image = item.iSelectedImage;
  if (item.mask & win::CBEIF_OVERLAY)
    extra.overlay = item.iOverlay;
  if (item.mask & win::CBEIF_INDENT)
    extra.indent = item.iIndent;
  if (item.mask & win::CBEIF_LPARAM)
    extra.param = item.lParam;
  Repaint();
  if (combo_)
    win::InvalidateRect(combo_, nullptr, true);
  return true;
}

bool ComboBoxEx::Get(win::COMBOBOXEXITEM& item) const {
  // A negative iItem means the selected item; with no selection the index stays -1 and the call
  // fails.
  const int index =
      item.iItem < 0 ? static_cast<int>(Inner(win::CB_GETCURSEL)) : static_cast<int>(item.iItem);
  if (!Valid(index))
    return false;
  const Extra& extra = extras_[static_cast<std::size_t>(index)];
  if ((item.mask & win::CBEIF_TEXT) && item.pszText && item.cchTextMax > 0) {
    std::string text = TextOf(index);
    // Cuts the text to leave room for the terminator: "Printer" with cchTextMax 5 gives "Prin".
    text.resize(std::min(text.size(), static_cast<std::size_t>(item.cchTextMax - 1)));
    std::copy(text.begin(), text.end(), item.pszText);
    item.pszText[text.size()] = '\0';
  }
  if (item.mask & win::CBEIF_IMAGE)
    item.iImage = extra.image;
  if (item.mask & win::CBEIF_SELECTEDIMAGE)
    item.iSelectedImage = extra.selected_image;
  if (item.mask & win::CBEIF_OVERLAY)
    item.iOverlay = extra.overlay;
  if (item.mask & win::CBEIF_INDENT)
    item.iIndent = extra.indent;
  if (item.mask & win::CBEIF_LPARAM)
    item.lParam = extra.param;
  return true;
}

bool ComboBoxEx::Delete(int index) {
  if (!Valid(index))
    return false;
  // Sent while the text and the extra data still exist, so the parent can read lParam and release
  // what it refers to.
  NotifyItem(win::CBEN_DELETEITEM, index);
  Inner(win::CB_DELETESTRING, static_cast<win::WPARAM>(index));
  extras_.erase(extras_.begin() + index);
  return true;
}

void ComboBoxEx::DrawItem(win::HDC dc, const win::RECT& rect, int index) {
  int x = rect.left;
  int width = 0, height = 0;
  const bool shows_image = images_ && !(extended_ & win::CBES_EX_NOEDITIMAGE) &&
                           win::ImageList_GetIconSize(images_, &width, &height);
  if (shows_image && Valid(index)) {
    const Extra& extra = extras_[static_cast<std::size_t>(index)];
    // The selected image stands in only while the inner box has the focus and the item has one;
    // otherwise the normal image is used.
    const int image =
        win::GetFocus() == combo_ && extra.selected_image >= 0 ? extra.selected_image : extra.image;
    if (image >= 0)
      win::ImageList_Draw(images_, image, dc, x, rect.top + (rect.bottom - rect.top - height) / 2,
                          win::ILD_TRANSPARENT);
  }
  if (shows_image || (images_ && !(extended_ & win::CBES_EX_NOEDITIMAGEINDENT)))
    x += width + kMargin;
  if (!Valid(index))
    return;
  const std::string text = TextOf(index);
  win::RECT label{x, rect.top, rect.right, rect.bottom};
  win::DrawText(dc, text.c_str(), -1, &label,
                win::DT_LEFT | win::DT_VCENTER | win::DT_SINGLELINE | win::DT_NOPREFIX);
}

win::LRESULT ComboBoxEx::Handle(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  const int index = static_cast<int>(wparam);
  switch (message) {
    case win::WM_CREATE: {
      const auto id = static_cast<win::UINT_PTR>(win::GetDlgCtrlID(hwnd()));
      // The child takes this window's control id and covers the whole client area. Of the own
      // style only the CBS_TYPEMASK bits are handed on.
      combo_ = win::CreateWindowEx(
          0, win::WC_COMBOBOX, "",
          win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP | (Style() & win::CBS_TYPEMASK), 0, 0,
          ClientWidth(), ClientHeight(), hwnd(), reinterpret_cast<win::HMENU>(id), nullptr,
          nullptr);
      // A result of -1 from WM_CREATE makes the creation of this window fail too.
      if (!combo_)
        return -1;
      if (auto* inner = ControlOf<ComboBox>(combo_))
        inner->SetItemPainter(
            [this](win::HDC dc, const win::RECT& rect, int at) { DrawItem(dc, rect, at); });
      return 0;
    }
    case win::WM_SIZE:
      if (combo_)
        win::SetWindowPos(combo_, nullptr, 0, 0, ClientWidth(), ClientHeight(),
                          win::SWP_NOZORDER | win::SWP_NOACTIVATE);
      return 0;
    case win::WM_COMMAND:
      // The inner box's notifications reach the parent as this window's.
      if (reinterpret_cast<win::HWND>(lparam) == combo_)
        return Notify(hwnd(), win::HIWORD(wparam));
      return 0;
    case win::WM_SETFOCUS:
      if (combo_)
        win::SetFocus(combo_);
      return 0;
    case win::CBEM_INSERTITEM:
      return lparam ? Insert(*reinterpret_cast<const win::COMBOBOXEXITEM*>(lparam)) : -1;
    case win::CBEM_SETITEM:
      return lparam && Set(*reinterpret_cast<const win::COMBOBOXEXITEM*>(lparam)) ? 1 : 0;
    case win::CBEM_GETITEM:
      return lparam && Get(*reinterpret_cast<win::COMBOBOXEXITEM*>(lparam)) ? 1 : 0;
    case win::CB_DELETESTRING:
      return Delete(index) ? Count() : win::CB_ERR;
    case win::CB_RESETCONTENT:
      // Going from the last item to the first leaves the other indexes unchanged, and Delete sends
      // CBEN_DELETEITEM for each item.
      while (Count() > 0)
        Delete(Count() - 1);
      return 0;
    case win::CB_GETITEMDATA:
      // Item data is the lParam given with the item, held in extras_ and not in the inner box.
      return Valid(index) ? extras_[static_cast<std::size_t>(index)].param : win::CB_ERR;
    case win::CB_SETITEMDATA:
      if (!Valid(index))
        return win::CB_ERR;
      extras_[static_cast<std::size_t>(index)].param = lparam;
      return 0;
    // These pass through unchanged, as texts, count and selection belong to the inner box and the
    // indexes agree.
    case win::CB_GETCOUNT:
    case win::CB_GETCURSEL:
    case win::CB_SETCURSEL:
    case win::CB_GETLBTEXT:
    case win::CB_GETLBTEXTLEN:
    case win::CB_FINDSTRINGEXACT:
    case win::CB_GETDROPPEDSTATE:
      return Inner(message, wparam, lparam);
    case win::CBEM_SETIMAGELIST: {
      win::HIMAGELIST previous = images_;
      images_ = reinterpret_cast<win::HIMAGELIST>(lparam);
      if (combo_)
        win::InvalidateRect(combo_, nullptr, true);
      return reinterpret_cast<win::LRESULT>(previous);
    }
    case win::CBEM_GETIMAGELIST:
      return reinterpret_cast<win::LRESULT>(images_);
    case win::CBEM_GETCOMBOCONTROL:
      // Adding or deleting items directly through this handle would put the inner box out of step
      // with extras_.
      return reinterpret_cast<win::LRESULT>(combo_);
    case win::CBEM_GETEXTENDEDSTYLE:
      return static_cast<win::LRESULT>(extended_);
    case win::CBEM_SETEXTENDEDSTYLE: {
      const win::DWORD previous = extended_;
      // A mask of 0 means that all bits are replaced. With style 3, mask 1 and value 0, only bit 0
      // is cleared and 2 remains.
      const win::DWORD mask = wparam ? static_cast<win::DWORD>(wparam) : ~0u;
      extended_ = (extended_ & ~mask) | (static_cast<win::DWORD>(lparam) & mask);
      if (combo_)
        win::InvalidateRect(combo_, nullptr, true);
      return static_cast<win::LRESULT>(previous);
    }
    case win::CCM_SETUNICODEFORMAT: {
      const bool previous = unicode_;
      unicode_ = wparam != 0;
      return previous ? 1 : 0;
    }
    case win::CCM_GETUNICODEFORMAT:
      return unicode_ ? 1 : 0;
    case win::WM_DESTROY:
      // Items are deleted one by one, so the parent gets CBEN_DELETEITEM for those still present
      // when the window goes.
      while (Count() > 0)
        Delete(Count() - 1);
      return ControlDefaults(hwnd(), message, wparam, lparam);
    default:
      return ControlDefaults(hwnd(), message, wparam, lparam);
  }
}

}  // namespace

// Has to run before a window of either class is created. The extended box also needs the plain
// class, as it creates one on WM_CREATE.
void RegisterComboBoxClasses() {
  RegisterControlClass(win::WC_COMBOBOX, ControlWindowProc<ComboBox>);
  RegisterControlClass(win::WC_COMBOBOXEX, ControlWindowProc<ComboBoxEx>);
}

}  // namespace ui
