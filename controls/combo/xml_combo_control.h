// XMLComboControl: the combo control's window with its XML binding, also the drop-down cell
// editor of the list, tree and tree-list controls. Its items are XMLComboItems kept as the
// items' data; items that a filter hides wait in the binding's hidden-items holder.
#ifndef CONTROLS_COMBO_XML_COMBO_CONTROL_H_
#define CONTROLS_COMBO_XML_COMBO_CONTROL_H_

#include <memory>
#include <set>
#include <string>

#include "controls/combo/talvora_combo_control.h"
#include "controls/window/mouse_held.h"
#include "controls/xml/t_xml_control.h"
#include "controls/xml/xml_combo_item.h"

class XMLArchive;
class XMLListColumn;

class XMLComboControl : public TalvoraComboControl {
 public:
  using Binding = XMLControl::TXMLControl<XMLComboControl, XMLComboItem, int, -1>;

  XMLComboControl();
  ~XMLComboControl() override;

  // Makes an XMLComboControl window, a child of `parent`, initialised without an image list;
  // null when it cannot be made.
  static std::unique_ptr<XMLComboControl> CreateEditor(win::DWORD style,
                                                       const win::RECT& rect,
                                                       mfc::CWnd* parent,
                                                       win::UINT id);

  Binding& GetXMLControl() { return xml_; }

  void Clear() override;
  // The item's name, so that FindItem finds by name.
  std::string GetItemText(int index) override;
  bool IsFilled() const override { return filled_; }
  void SetFilled(bool filled) override { filled_ = filled; }
  // A small XMLImageList; none when it cannot be made.
  mfc::CImageList* CreateImageList() override;
  bool Fill() override { return xml_.FillFromPeer(); }
  void OnFocusGained() override;
  void OnFocusLost() override;
  bool CanFill() override { return true; }

  // Owns the items' data, attaches the image list, gives the combo its first column and fills
  // with style flag 0x10.
  virtual bool InitializeControl(mfc::CImageList* images);
  // Reads the items of a body into the combo or writes them (the one named `item_name`, the
  // selected one, or all). An unknown item name raises XMLArchiveException code 9 with
  // Win32 87, an item that cannot be added code 1 with Win32 8.
  virtual void SerializeItems(XMLArchive& archive,
                              const std::string& item_name,
                              bool selected_only,
                              int format,
                              int colours,
                              const std::set<std::string>* filter);

  // Selects or deselects an index and reports the change.
  void SelectItem(int index, bool select);
  // With items: selects index 0, or deselects the selection.
  void SelectFirst(bool select);
  // Index -1: the number of items, or with `selected_only` whether one is selected; an index:
  // 1, or with `selected_only` whether it is the selected one.
  int CountItems(int index, bool selected_only);
  // Adds a copy of `item` at its index (hidden: into the holder); the new index, or -1 for a
  // hidden item or a failure.
  int AddItem(const XMLComboItem& item, bool hidden);
  // Fills the combo as a cell editor: the column's fixed items, then what its Fill method
  // answers for the item "parent\item". Whether the combo has items.
  bool FillFromColumn(const XMLListColumn& column,
                      ITalvoraXML* receiver,
                      ITalvoraXML* translator,
                      const std::string& name_space,
                      const std::string& parent_path,
                      const std::string& item_name);

  // Fills the combo as the drop-down cell editor of `column` of an item of the control bound by
  // `owner`, with the owner's request counter raised: while it fills, the owner's own registry
  // answers the column's Fill reply into this combo. With `images` the combo shows the owner's
  // icons in the owner's icon options. Whether the combo has items.
  bool FillAsEditorOf(XMLControl::XMLControlBase& owner,
                      const XMLListColumn& column,
                      mfc::CImageList* images,
                      const std::string& parent_path,
                      const std::string& item_name);
  // The column 0 image of the chosen entry of a drop-down editor; -1 for none.
  static int ChosenImage(mfc::CWnd* editor);

  // The window side of the binding.
  XMLComboItem* GetItemObject(int index);
  std::string GetParentPath(int) const { return std::string(); }
  // Column 0 is the item's text and image; other columns have none.
  void SetCellText(int index, int column, const std::string& text);
  void SetCellImage(int index, int column, int image);
  std::string GetCellText(int index, int column);
  void ShowItems(const std::string& element_name, const std::string& value, bool hide);
  int GetLastSelection() const { return last_selection_; }
  bool HasPendingOperation() const { return GetFilling() != 0; }
  void InitializeWindow() { InitializeControl(nullptr); }
  bool HasSubTree(int) const { return false; }
  MouseHeld HoldMouse() { return MouseHeld(this); }
  bool IsWindowAlive() const;

 protected:
  bool OnComboCommand(win::WORD code) override;
  // A change of the selection, made here or by a person: deselection and selection events.
  void OnSelectionChanged();

 private:
  Binding xml_;
  int last_selection_ = -1;
  bool filled_ = false;
};

#endif  // CONTROLS_COMBO_XML_COMBO_CONTROL_H_
