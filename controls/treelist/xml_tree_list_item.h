// XMLTreeListItem: the data of one tree-list row. It stands for the tree item of its row: names,
// titles, values, flags, images and the XML are the tree item's; selected is the tree item's
// check state checked. A row without a tree item keeps its own values and one image.
#ifndef CONTROLS_TREELIST_XML_TREE_LIST_ITEM_H_
#define CONTROLS_TREELIST_XML_TREE_LIST_ITEM_H_

#include <string>

#include "controls/window/checked_list_control.h"
#include "controls/xml/xml_control_item.h"

class XMLTreeItem;

class XMLTreeListItem : public CheckedListItem {
 public:
  explicit XMLTreeListItem(XMLTreeItem* tree_item = nullptr);
  ~XMLTreeListItem() override;

  // Whether the tree item came without a "SubTree" element.
  virtual bool IsLeaf() const;

  // The item model: the tree item's, or the row's own.
  XMLControl::XMLControlItemBase& Data();
  const XMLControl::XMLControlItemBase& Data() const;

  std::string GetText() const;
  void SetText(const std::string& text);
  bool IsSelected() const;
  void SetSelected(bool selected);
  int GetImage(int column) const;
  void SetImage(int column, int image);

  XMLTreeItem* GetTreeItem() const { return tree_item_; }

 private:
  XMLTreeItem* tree_item_;
  XMLControl::TXMLControlItem<XMLTreeListItem> data_;
};

#endif  // CONTROLS_TREELIST_XML_TREE_LIST_ITEM_H_
