// XMLListControl: the list control's window: a checked report list whose rows are XMLListItems,
// bound to XML by its XMLListBinding, with cells edited in place. Its items pass reads the rows of
// a Set request or Get reply (merging with the rows shown when the list fills itself, dropping
// those a refill did not deliver) and writes them for a Get request; rows sort by the clicked
// column's element as text or as numbers; items that a filter hides wait in the binding's
// hidden-items holder.
#ifndef CONTROLS_LIST_XML_LIST_CONTROL_H_
#define CONTROLS_LIST_XML_LIST_CONTROL_H_

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "controls/combo/t_column_editing.h"
#include "controls/list/xml_list_item.h"
#include "controls/window/checked_list_control.h"
#include "controls/window/mouse_held.h"
#include "controls/xml/t_xml_control.h"

class XMLArchive;
class XMLImageList;
class XMLListControl;

// The list's XML binding: its columns are list-view columns.
class XMLListBinding : public XMLControl::TXMLControl<XMLListControl, XMLListItem, int, -1> {
 public:
  explicit XMLListBinding(XMLListControl* window) : TXMLControl(window) {}

 protected:
  // The list view's columns.
  int GetColumnCount() const override;
  void ChangeColumn(int index, const XMLListColumn& column) override;
  void AppendColumn(int index, const XMLListColumn& column) override;
};

class XMLListControl
    : public EditableItemControl::TColumnEditing<CheckedListControl, XMLListControl, int, -1> {
 public:
  using Binding = XMLListBinding;
  using Editing = TColumnEditing;

  XMLListControl();
  ~XMLListControl() override;

  Binding& GetXMLControl() { return xml_; }

  // The item's name, so that FindItem finds by name.
  std::string GetItemText(int index) override;
  int CompareItems(win::LPARAM a, win::LPARAM b) override;
  bool Fill() override { return xml_.FillFromPeer(); }
  bool CanFill() override { return true; }
  // Kind 0 a large XMLImageList, kind 1 a small one, kind 2 none.
  mfc::CImageList* CreateImageList(int kind) override;

  // Empties the list and its hidden items, scrolled back to the start; the image list is
  // emptied too unless icons travel by index.
  virtual void Clear();
  // Owns the rows' data, sets up check boxes and image lists, gives the list its first column
  // when it has none, sorts with style flag 0x1000000 and fills with 0x10.
  virtual bool InitializeControl();
  // Inserts a row for `item` at `index` (which then advances); the row's data is the item
  // itself. False when the list view refuses it.
  virtual bool InsertItem(XMLListItem* item, int& index);
  // Reads one item into the list (index -1) or writes row `index`, within the current pass.
  virtual void SerializeItemAt(int index);
  using CheckedListControl::InsertItem;

  // Editing: a commit goes through the binding (the Set request to the peer) and, with style
  // flag 0x10, reloads the list when it stands; a drop-down fills from the column's fixed items
  // and its Fill method.
  bool CommitEdit(int item, int column, const std::optional<std::string>& text) override;
  bool FillCombo(int item, int column, mfc::CComboBox& combo) override;
  void RaiseEditEvent(int item, int column) override;

  // The cell operations of editing.
  bool EnsureCellVisible(int index) { return EnsureVisible(index, false); }
  bool GetCellRect(int index, win::RECT* rect, bool label) const;
  int HitTestItem(win::POINT point, win::UINT* flags) const { return HitTest(point, flags); }
  int GetSelectedKey() const { return GetFirstSelectedRow(); }
  int GetEditColumnCount() const { return TalvoraListControl::GetColumnCount(); }
  int GetEditColumnWidth(int column) const;

  // Reads the items of a body into the list or writes them (the one named `item_name`, the
  // checked ones, or all). An unknown item name raises XMLArchiveException code 9 with Win32
  // 87, a row that cannot be inserted code 1 with Win32 8.
  void SerializeItems(XMLArchive& archive,
                      const std::string& item_name,
                      bool checked_only,
                      int format,
                      int colours,
                      const std::set<std::string>* filter);
  // Index -1: the number of rows, or with a filter the number of those highlighted and/or
  // checked (a row without a check box counts as checked); an index: whether it qualifies.
  int CountItems(int index, bool hilited_only, bool checked_only);
  // The small image list when it is an XMLImageList.
  XMLImageList* GetSmallImages() const;

  // The window side of the binding.
  XMLListItem* GetItemObject(int index);
  std::string GetParentPath(int) const { return std::string(); }
  void SetCellText(int index, int column, const std::string& text);
  std::string GetCellText(int index, int column) const;
  void ShowItems(const std::string& element_name, const std::string& value, bool hide);
  bool HasPendingOperation() const { return GetPendingOperation() != kNone; }
  void InitializeWindow() { InitializeControl(); }
  bool HasSubTree(int) const { return false; }
  MouseHeld HoldMouse() { return MouseHeld(this); }
  bool IsWindowAlive() const;

 protected:
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
  bool OnChildNotify(win::UINT message,
                     win::WPARAM wparam,
                     win::LPARAM lparam,
                     win::LRESULT* result) override;

 private:
  // One items pass: set at the start of SerializeItems.
  struct Pass {
    XMLArchive* archive = nullptr;
    const std::set<std::string>* filter = nullptr;
    XMLImageList* images = nullptr;
    int colours = 1;
    int format = 0;
    // The insertion index while reading.
    int count = 0;
    bool merging = false;
    bool refill = false;
    bool checked_only = false;
  };

  void ReadItem();
  void WriteItem(int index);
  void OnItemChanged(const win::NMLISTVIEW& change);
  // The held item or the row named `name` (ignoring case); `index` gets the row, -1 when held.
  XMLListItem* FindMergeTarget(const std::string& name, int& index);

  Binding xml_;
  Pass pass_;
};

#endif  // CONTROLS_LIST_XML_LIST_CONTROL_H_
