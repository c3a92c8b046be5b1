// XMLTreeListControl: the tree-list control's window: a tree-list whose tree is an
// XMLTreeControl, which holds every item and does all the XML work; the rows carry
// XMLTreeListItems that stand for the tree items. Its binding passes names, columns, icon
// options, receiver and translator on to the tree's binding as well; cells of the further
// columns are edited in place.
#ifndef CONTROLS_TREELIST_XML_TREE_LIST_CONTROL_H_
#define CONTROLS_TREELIST_XML_TREE_LIST_CONTROL_H_

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "controls/combo/t_column_editing.h"
#include "controls/treelist/tree_list_control.h"
#include "controls/treelist/xml_tree_list_item.h"
#include "controls/window/mouse_held.h"
#include "controls/xml/t_xml_control.h"

class XMLArchive;
class XMLImageList;
class XMLTreeControl;
class XMLTreeListControl;

class XMLTreeListBinding
    : public XMLControl::TXMLControl<XMLTreeListControl, XMLTreeListItem, int, -1> {
 public:
  explicit XMLTreeListBinding(XMLTreeListControl* window) : TXMLControl(window) {}

  void SetResponseAccepted(bool accepted) override;
  // The larger of its own and the tree's.
  int GetNestingCount() const override;
  // The tree's.
  std::string GetItemElementName() const override;
  void SetItemElementName(const std::string& name) override;
  int SetColumn(int index, const XMLListColumn& column) override;
  void SetTranslator(ITalvoraXML* translator) override;
  void SetMethodNames(const std::string& name_space,
                      const std::string& get_method,
                      const std::string& set_method) override;
  void Attach(ITalvoraXML* receiver,
              const std::string& controls_namespace,
              XMLControl::EventHandler* event_handler) override;
  void SetIconOptions(int format, int colours) override;

 protected:
  int GetColumnCount() const override;
  void ChangeColumn(int index, const XMLListColumn& column) override;
  void AppendColumn(int index, const XMLListColumn& column) override;
};

class XMLTreeListControl
    : public EditableItemControl::TColumnEditing<TreeListControl, XMLTreeListControl, int, -1> {
 public:
  using Binding = XMLTreeListBinding;
  using Editing = TColumnEditing;

  explicit XMLTreeListControl(win::DWORD style_flags = 0);
  ~XMLTreeListControl() override;

  Binding& GetXMLControl() { return xml_; }
  // The tree part; null before the first initialization.
  XMLTreeControl* GetTree() const;

  // Report view without sorting of its own, at least two columns, the tree initialized with the
  // tree-list's style word and empty text (filling itself with style flag 0x10), and rows for
  // the top level.
  virtual bool InitializeXML();
  XMLTreeListItem* GetRowData(int row);

  Talvora::ListItem* GetItemData(int row) override;
  // The row's name.
  std::string GetItemText(int row) override;
  // The tree sorts its top-level items' children; the rows are built again.
  void Sort() override;
  // Kind 1 (small) an icon list of the tree-list kind, given to the tree as well.
  mfc::CImageList* CreateImageList(int kind) override;
  bool Fill() override { return true; }
  bool CanFill() override { return true; }
  bool DeleteAllItems() override;
  int GetRowHeight() override;
  std::unique_ptr<mfc::CTreeCtrl> CreateTreeWindow() override;
  void InsertChildRows(win::HTREEITEM item, int row) override;
  // Enter and F2 edit the last editable column of the selected row.
  void OnTreeKey(int key) override;

  // Editing: a commit goes through the binding on the row's tree item and, with style flag
  // 0x10, refetches the item and its children and refreshes its parent when it stands.
  bool CommitEdit(int row, int column, const std::optional<std::string>& text) override;
  bool FillCombo(int row, int column, mfc::CComboBox& combo) override;

  // The object's own Serialize, through an archive, stays callable beside this one.
  using mfc::CObject::Serialize;
  // The tree's Serialize within the busy states of list and tree; after reading into the root,
  // or into a visible expanded item, the rows are built again.
  void Serialize(XMLArchive& archive,
                 const std::string& path,
                 bool parent_data_only,
                 bool selected_only,
                 bool recurse,
                 int format,
                 int colours,
                 const std::set<std::string>* filter);
  // The row's tree item is checked.
  bool IsRowChecked(int row);
  void SetRowSelected(int row, bool selected);

  // The cell operations of editing.
  bool EnsureCellVisible(int row);
  bool GetCellRect(int row, win::RECT* rect, bool label) const;
  std::string GetCellText(int row, int column) const;
  int HitTestItem(win::POINT point, win::UINT* flags) const { return HitTest(point, flags); }
  int GetSelectedKey() const { return GetFirstSelectedRow(); }
  int GetEditColumnCount() const { return TalvoraListControl::GetColumnCount(); }
  int GetEditColumnWidth(int column) const { return GetColumnWidth(column); }

  // The window side of the binding.
  XMLTreeListItem* GetItemObject(int row) { return GetRowData(row); }
  std::string GetParentPath(int row);
  // Column 0 changes the tree item's label too.
  void SetCellText(int row, int column, const std::string& text);
  void SetCellImage(int row, int column, int image) {
    TalvoraListControl::SetCellImage(row, column, image);
  }
  void ShowItems(const std::string& element_name, const std::string& value, bool hide);
  bool HasPendingOperation() const;
  void InitializeWindow() { InitializeXML(); }
  bool HasSubTree(int row);
  MouseHeld HoldMouse() { return MouseHeld(this); }
  bool IsWindowAlive() const;
  // The small image list when it is an XMLImageList.
  XMLImageList* GetSmallImages() const;

 protected:
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

 private:
  Binding xml_;
};

#endif  // CONTROLS_TREELIST_XML_TREE_LIST_CONTROL_H_
