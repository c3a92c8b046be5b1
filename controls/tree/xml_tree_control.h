// XMLTreeControl: the tree control's window: a checked tree whose items are XMLTreeItems, bound
// to XML by its XMLTreeBinding, with cells edited in place. Its Serialize reads a subtree of a
// Set request or Get reply (merging with the items shown when the tree fills itself, dropping
// those a refresh did not deliver) and writes one for a Get request; a tree that fills itself
// asks its peer for each level as it is expanded; items that a filter hides wait in their
// parent's hidden list (the binding's holder for the top level).
#ifndef CONTROLS_TREE_XML_TREE_CONTROL_H_
#define CONTROLS_TREE_XML_TREE_CONTROL_H_

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "controls/combo/t_column_editing.h"
#include "controls/tree/xml_tree_item.h"
#include "controls/window/checked_tree_control.h"
#include "controls/window/mouse_held.h"
#include "controls/xml/t_xml_control.h"

class XMLArchive;
class XMLImageList;
class XMLTreeControl;

// The tree's XML binding: a cell update of one column is also told to the parent window
// (message 0x10FA), so that a tree-list can update its other cells.
class XMLTreeBinding
    : public XMLControl::TXMLControl<XMLTreeControl, XMLTreeItem, win::HTREEITEM, nullptr> {
 public:
  explicit XMLTreeBinding(XMLTreeControl* window) : TXMLControl(window) {}

  void UpdateItemCells(win::HTREEITEM item, int column, XMLTreeItem* data) override;
};

class XMLTreeControl
    : public EditableItemControl::
          TColumnEditing<CheckedTreeControl, XMLTreeControl, win::HTREEITEM, nullptr> {
 public:
  using Binding = XMLTreeBinding;
  using Editing = TColumnEditing;

  explicit XMLTreeControl(win::DWORD style_flags = 0);
  ~XMLTreeControl() override;

  Binding& GetXMLControl() { return xml_; }

  // Keeps a given image list as the icons' list, initializes the checked tree (which fetches
  // the top level of a tree that fills itself before it returns), gives the tree its empty
  // first column when it has none and sorts with style flag 0x1000000.
  virtual bool InitializeXML(mfc::CImageList* image_list);

  bool IsLeaf(win::HTREEITEM item) override;
  bool AreChildrenLoaded(win::HTREEITEM item) override;
  void SetChildrenLoaded(win::HTREEITEM item, bool loaded) override;
  // Also drops the hidden top-level items and, unless icons travel by index, the icons.
  bool DeleteAllItems() override;
  // The item's name, so that paths are made of names.
  std::string GetItemText(win::HTREEITEM item) override;
  int CompareItems(win::LPARAM data1, win::LPARAM data2) override;
  bool HasChildItems(win::HTREEITEM item) override;
  // Asks the peer for the item's children (the root: the top level, then with style flag 0x100
  // the checked items below it); true when the item has children now.
  bool FillChildren(win::HTREEITEM item) override;
  bool SendsRequestsSynchronously() override { return true; }
  // Children stay: a refill merges with them.
  bool DeleteChildren(win::HTREEITEM) override { return true; }
  mfc::CImageList* CreateImageList() override;
  // The outermost change to checked or unchecked that carries the children, or that the user or
  // a Select request made, raises the selected event.
  void SetItemCheck(win::HTREEITEM item, int state, bool with_children) override;
  void ToggleCheck(CheckedTreeItem* data) override;

  // The object's own Serialize, through an archive, stays callable beside this one.
  using mfc::CObject::Serialize;
  // Get (the archive writes) or Set (it reads) of the subtree at `path`. A path that names no
  // item, and `parent_data_only` for the root, raise XMLArchiveException with Win32 87.
  void Serialize(XMLArchive& archive,
                 const std::string& path,
                 bool parent_data_only,
                 bool selected_only,
                 bool recurse,
                 int format,
                 int colours,
                 const std::set<std::string>* filter);
  int CountItems(win::HTREEITEM item,
                 bool parent_data_only,
                 bool hilited_only,
                 bool selected_only,
                 bool branches_only,
                 bool leaves_only,
                 bool recurse);
  // After an item's children were removed: with style flag 0x10 the item shows a button and its
  // next expansion asks the peer for its children again; without it, no button.
  void ResetChildren(win::HTREEITEM item);
  // The next check change is reported as the user's.
  void SetUserToggle() { user_toggle_ = true; }
  XMLTreeItem* GetXMLData(win::HTREEITEM item);
  // The image list of the icons, when it is an XMLImageList.
  XMLImageList* GetIconImages() const { return icon_images_; }

  // Editing: a commit goes through the binding (the Set request to the peer) and, with style
  // flag 0x10, refetches the item's descendants and refreshes its parent when it stands.
  bool CommitEdit(win::HTREEITEM item, int column, const std::optional<std::string>& text) override;
  bool FillCombo(win::HTREEITEM item, int column, mfc::CComboBox& combo) override;

  // The cell operations of editing.
  bool EnsureCellVisible(win::HTREEITEM item) { return item && EnsureVisible(item); }
  bool GetCellRect(win::HTREEITEM item, win::RECT* rect, bool label) const;
  std::string GetCellText(win::HTREEITEM item, int column);
  win::HTREEITEM HitTestItem(win::POINT point, win::UINT* flags) const {
    return HitTest(point, flags);
  }
  win::HTREEITEM GetSelectedKey() const { return GetSelectedItem(); }
  int GetEditColumnCount() const { return 1; }
  int GetEditColumnWidth(int column) const;

  // The window side of the binding.
  XMLTreeItem* GetItemObject(win::HTREEITEM item) { return GetXMLData(item); }
  std::string GetParentPath(win::HTREEITEM item);
  // Column 0: the label; other columns have no cell in a tree.
  void SetCellText(win::HTREEITEM item, int column, const std::string& text);
  void SetCellImage(win::HTREEITEM item, int column, int image);
  void ShowItems(const std::string& element_name, const std::string& value, bool hide);
  bool HasPendingOperation() const { return GetPendingOperation() != kNone; }
  void InitializeWindow() { InitializeXML(nullptr); }
  bool HasSubTree(win::HTREEITEM item) { return !IsLeaf(item); }
  MouseHeld HoldMouse() { return MouseHeld(this); }
  bool IsWindowAlive() const;

 protected:
  win::LRESULT Dispatch(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
  bool OnChildNotify(win::UINT message,
                     win::WPARAM wparam,
                     win::LPARAM lparam,
                     win::LRESULT* result) override;

 private:
  using HiddenList = XMLControl::TXMLControlItem<XMLTreeItem>;

  // One Get or Set: set at the start of Serialize.
  struct Pass {
    XMLArchive* archive = nullptr;
    const std::set<std::string>* filter = nullptr;
    int format = 0;
    int colours = 1;
    bool selected_only = false;
    bool recurse = false;
  };

  // The hidden list of an item (the root's: the binding's holder).
  HiddenList& HiddenOf(win::HTREEITEM item);
  HiddenList& HiddenOf(XMLTreeItem* item);
  // Sends the Get request for the item's children and feeds the reply to the control.
  bool RequestChildren(win::HTREEITEM item, bool selected_only, bool recurse, bool refresh);
  void ReadChildren(win::HTREEITEM parent);
  // Reads one item element under `parent` (in the tree) or into `holder`'s hidden list.
  void ReadItem(win::HTREEITEM parent, XMLTreeItem* holder, bool parent_checked);
  void ReadSubTree(XMLTreeItem* item, win::HTREEITEM handle);
  void WriteChildren(win::HTREEITEM parent);
  void WriteItem(win::HTREEITEM item);
  void MarkNotCurrent(win::HTREEITEM item);
  void DropNotCurrent(win::HTREEITEM item);
  void HideMatching(win::HTREEITEM parent,
                    bool parent_matched,
                    const std::string& element_name,
                    const std::string& value);
  void ShowMatching(win::HTREEITEM parent,
                    const std::string& element_name,
                    const std::string& value);
  void Restore(win::HTREEITEM parent, std::unique_ptr<XMLTreeItem> item);
  bool Qualifies(win::HTREEITEM item, bool selected_only, bool branches_only, bool leaves_only);
  int CountChildren(win::HTREEITEM item,
                    bool selected_only,
                    bool branches_only,
                    bool leaves_only,
                    bool recurse);
  // Marks the item's descendants as not loaded.
  void ForgetLoaded(win::HTREEITEM item);

  Binding xml_;
  Pass pass_;
  // While a merging read fills an item: its children by lower-cased name (the first of a name).
  std::unordered_map<std::string, win::HTREEITEM>* merge_index_ = nullptr;
  XMLImageList* icon_images_ = nullptr;
  bool user_toggle_ = false;
  bool merge_mode_ = false;
  bool fill_selected_only_ = false;
  bool root_loaded_ = false;
};

#endif  // CONTROLS_TREE_XML_TREE_CONTROL_H_
