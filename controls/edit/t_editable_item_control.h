// TEditableItemControl: in-place editing of a control's cells. A click on a cell of the item
// that was already selected, a double-click, Enter or F2 open an edit box or a drop-down list over
// the cell; Enter or the editor losing the focus (also to scrolling) commits, Escape cancels. A
// thread keyboard hook takes Enter and Escape before the editor sees them.
//
// Ctrl is the window class it derives from; XMLCtrl the control that derives from it, which
// gives the cell operations: EnsureCellVisible (key), GetCellRect (key, rect, label: the label
// of column 0, else the whole row), GetCellText and SetCellText (key, column), HitTestItem (point,
// hit flags out) -> key, GetSelectedKey, GetEditColumnCount and GetEditColumnWidth (column). Key
// names an item, kNoKey none; kLabelHit is the hit flag of a point on an item's label.
#ifndef CONTROLS_EDIT_T_EDITABLE_ITEM_CONTROL_H_
#define CONTROLS_EDIT_T_EDITABLE_ITEM_CONTROL_H_

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "controls/edit/keyboard_hook.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/combo_ctrl.h"
#include "platform/ui/hooks.h"
#include "platform/ui/input.h"
#include "platform/ui/standard_controls.h"
#include "platform/ui/user.h"
#include "platform/win/display.h"
#include "platform/win/window.h"
#include "shared/errors/string_utility.h"

namespace EditableItemControl {

// The editor's control identifier, and the notifications with which it tells the control it lost
// the focus.
inline constexpr win::UINT kEditorId = 1024;
inline constexpr win::WORD kEditLostFocus = 0x200;  // EN_KILLFOCUS
inline constexpr win::WORD kComboLostFocus = 4;     // CBN_KILLFOCUS
// Child, visible, border, automatic horizontal scrolling.
inline constexpr win::DWORD kEditBoxStyle = 0x50800080;
// Child, visible, vertical scroll bar, border, drop-down list.
inline constexpr win::DWORD kDropDownStyle = 0x50A00003;
// Column edit types and editor kinds, as the column definitions number them.
inline constexpr int kEditControl = 0;
inline constexpr int kEditEvent = 1;
inline constexpr int kEditBox = 0;
inline constexpr int kDropDownList = 1;

template <class Ctrl, class XMLCtrl, class Key, Key kNoKey, win::UINT kLabelHit = 4>
class TEditableItemControl : public Ctrl {
 public:
  using Ctrl::Ctrl;
  ~TEditableItemControl() override {
    key_hook_ = {};
    editor_.reset();
    retired_editor_.reset();
  }

  // Opens the editor of the cell; false when nothing opened.
  virtual bool BeginEdit(Key item, int column) {
    XMLCtrl& xml = Xml();
    if (!xml.EnsureCellVisible(item) || column >= xml.GetEditColumnCount())
      return false;
    if (edit_type_ == kEditEvent) {
      RaiseEditEvent(item, column);
      return win::IsWindow(this->m_hWnd);
    }
    win::RECT rect{};
    if (!xml.GetCellRect(item, &rect, column == 0))
      return false;
    win::RECT row{};
    xml.GetCellRect(item, &row, false);
    int left = column == 0 ? rect.left : row.left;
    for (int before = 0; before < column; ++before)
      left += xml.GetEditColumnWidth(before);
    win::RECT client{};
    this->GetClientRect(&client);
    rect.left = left;
    rect.right = std::min(
        column == 0 ? row.left + xml.GetEditColumnWidth(0) : left + xml.GetEditColumnWidth(column),
        client.right - 2);
    if (rect.right - rect.left <= 16)
      return false;
    const std::string text = xml.GetCellText(item, column);
    std::unique_ptr<mfc::CWnd> editor;
    if (control_type_ == kDropDownList) {
      rect.top -= win::GetSystemMetrics(win::SM_CYEDGE);
      rect.bottom = rect.top + 6 * (rect.bottom - rect.top);
      std::unique_ptr<mfc::CComboBox> combo = CreateComboBox(kDropDownStyle, rect, this, kEditorId);
      if (!combo)
        return false;
      if (!FillCombo(item, column, *combo) || combo->GetCount() <= 0) {
        combo->DestroyWindow();
        return false;
      }
      int chosen = 0;
      for (int entry = 0; entry < combo->GetCount(); ++entry) {
        if (StringUtility::CompareNoCase(combo->GetLBText(entry), text) == 0) {
          chosen = entry;
          break;
        }
      }
      combo->SetCurSel(chosen);
      editor = std::move(combo);
    } else {
      const int border = win::GetSystemMetrics(win::SM_CXBORDER);
      rect.left -= border;
      rect.top -= border;
      rect.right += border;
      rect.bottom += border;
      editor = CreateEditBox(kEditBoxStyle, rect, this, kEditorId);
      if (!editor)
        return false;
      editor->SetWindowText(text.c_str());
      editor->SendMessage(win::EM_SETSEL, 0, -1);
      editor->SendMessage(win::EM_SCROLLCARET);
    }
    edited_item_ = item;
    edited_column_ = column;
    editor_ = std::move(editor);
    key_hook_ = ReferenceCounterPtr<EditControlKeyboardHook>(new EditControlKeyboardHook(this));
    editor_->SendMessage(win::WM_SETFONT, this->SendMessage(win::WM_GETFONT), 0);
    editor_->SetFocus();
    return true;
  }
  virtual bool IsEditable(Key, int) { return true; }
  // Edits the last editable column of the selected item.
  virtual bool BeginEditSelected() {
    const Key item = Xml().GetSelectedKey();
    if (item == kNoKey)
      return false;
    for (int column = Xml().GetEditColumnCount() - 1; column >= 0; --column) {
      if (IsEditable(item, column))
        return BeginEdit(item, column);
    }
    return false;
  }
  // The edited text (none: the item as it is) goes to the cell.
  virtual bool CommitEdit(Key item, int column, const std::optional<std::string>& text) {
    if (text)
      Xml().SetCellText(item, column, *text);
    return true;
  }
  // The item whose label is under `point`, and the column whose edges enclose its x.
  virtual bool HitTestCell(win::POINT point, Key& item, int& column) {
    win::UINT flags = 0;
    item = Xml().HitTestItem(point, &flags);
    if (item == kNoKey || !(flags & kLabelHit))
      return false;
    int left = 0;
    for (column = 0; column < Xml().GetEditColumnCount(); ++column) {
      const int right = left + Xml().GetEditColumnWidth(column);
      if (point.x >= left && point.x < right)
        return true;
      left = right;
    }
    return false;
  }
  virtual bool FillCombo(Key, int, mfc::CComboBox&) { return false; }
  virtual void RaiseEditEvent(Key, int) {}
  // Closes the editor; with `commit`, its text is committed to the edited cell.
  virtual void EndEdit(bool commit) {
    key_hook_ = {};
    std::string text;
    if (commit && editor_)
      text = EditorText();
    retired_editor_.reset();
    if (editor_)
      editor_->ShowWindow(win::SW_HIDE);
    // The editor may be in the middle of its own notification: it goes at the next edit.
    retired_editor_ = std::move(editor_);
    this->SetFocus();
    if (commit)
      CommitEdit(edited_item_, edited_column_, text);
  }
  virtual std::unique_ptr<mfc::CWnd> CreateEditBox(win::DWORD style,
                                                   const win::RECT& rect,
                                                   mfc::CWnd* parent,
                                                   win::UINT id) {
    auto edit = std::make_unique<mfc::CEdit>();
    if (!edit->CreateEx(0, "Edit", "", style, rect, parent, id))
      return nullptr;
    return edit;
  }
  virtual std::unique_ptr<mfc::CComboBox> CreateComboBox(win::DWORD style,
                                                         const win::RECT& rect,
                                                         mfc::CWnd* parent,
                                                         win::UINT id) {
    auto combo = std::make_unique<mfc::CComboBox>();
    if (!combo->Create(style, rect, parent, id))
      return nullptr;
    return combo;
  }

  bool IsEditing() const { return editor_ != nullptr; }
  mfc::CWnd* GetEditor() const { return editor_.get(); }
  Key GetEditedItem() const { return edited_item_; }
  int GetEditedColumn() const { return edited_column_; }

 protected:
  // The edited column's settings, copied before each edit.
  int edit_type_ = kEditControl;
  int control_type_ = kEditBox;
  std::string fill_method_;

  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override {
    switch (message) {
      case win::WM_LBUTTONDOWN:
      case win::WM_LBUTTONDBLCLK: {
        const bool was_editing = IsEditing();
        const Key selected = Xml().GetSelectedKey();
        const win::LRESULT result = Ctrl::WindowProc(message, wparam, lparam);
        Key item = kNoKey;
        int column = 0;
        const win::POINT point{win::GET_X_LPARAM(lparam), win::GET_Y_LPARAM(lparam)};
        if (!was_editing && !IsEditing() && HitTestCell(point, item, column) &&
            (message == win::WM_LBUTTONDBLCLK || item == selected) && IsEditable(item, column))
          BeginEdit(item, column);
        return result;
      }
      case win::WM_KEYDOWN:
        if ((wparam == static_cast<win::WPARAM>(win::VK_RETURN) ||
             wparam == static_cast<win::WPARAM>(win::VK_F2)) &&
            !IsEditing() && BeginEditSelected())
          return 0;
        break;
      case win::WM_COMMAND: {
        const win::WORD code = win::HIWORD(static_cast<win::DWORD>(wparam));
        if (win::LOWORD(static_cast<win::DWORD>(wparam)) == kEditorId &&
            (code == kEditLostFocus || code == kComboLostFocus)) {
          if (IsEditing())
            EndEdit(true);
          return 0;
        }
        break;
      }
      case win::WM_HSCROLL:
      case win::WM_VSCROLL:
        this->SetFocus();
        break;
      default:
        break;
    }
    return Ctrl::WindowProc(message, wparam, lparam);
  }

 private:
  // Takes Enter (commit, after the key's processing) and Escape (cancel) while the editor is
  // open.
  class EditControlKeyboardHook : public KeyboardHook {
   public:
    explicit EditControlKeyboardHook(TEditableItemControl* control) : control_(control) {}

    bool OnKey(int code, win::WPARAM virtual_key, win::LPARAM key_data) override {
      constexpr win::LPARAM kReleasing = static_cast<win::LPARAM>(1u << 31);
      constexpr win::LPARAM kAltHeld = 1 << 29;
      if (!control_->IsEditing() || code != win::HC_ACTION || (key_data & kReleasing) ||
          (key_data & kAltHeld))
        return false;
      if (virtual_key == static_cast<win::WPARAM>(win::VK_RETURN)) {
        control_->PostMessage(win::WM_COMMAND, win::MAKEWPARAM(kEditorId, kEditLostFocus),
                              reinterpret_cast<win::LPARAM>(control_->GetEditor()->m_hWnd));
        return true;
      }
      if (virtual_key == static_cast<win::WPARAM>(win::VK_ESCAPE)) {
        control_->EndEdit(false);
        return true;
      }
      return false;
    }

   private:
    TEditableItemControl* control_;
  };

  XMLCtrl& Xml() { return static_cast<XMLCtrl&>(*this); }

  std::string EditorText() const {
    if (auto* combo = dynamic_cast<mfc::CComboBox*>(editor_.get())) {
      const int chosen = combo->GetCurSel();
      return chosen >= 0 ? combo->GetLBText(chosen) : std::string();
    }
    return editor_->GetWindowText();
  }

  ReferenceCounterPtr<EditControlKeyboardHook> key_hook_;
  std::unique_ptr<mfc::CWnd> editor_;
  std::unique_ptr<mfc::CWnd> retired_editor_;
  Key edited_item_ = kNoKey;
  int edited_column_ = -1;
};

}  // namespace EditableItemControl

#endif  // CONTROLS_EDIT_T_EDITABLE_ITEM_CONTROL_H_
