// XMLTreeItem: the XML tree's item: the checked tree item, the item model over it (its title is
// the label, its selected state the check state checked) and the images of the further columns.
// Its flags add whether the item came without a "SubTree" element (a leaf) and whether its
// children were fetched; its children in the item model are its hidden items.
#ifndef CONTROLS_TREE_XML_TREE_ITEM_H_
#define CONTROLS_TREE_XML_TREE_ITEM_H_

#include <string>
#include <vector>

#include "controls/window/checked_tree_item.h"
#include "controls/xml/xml_control_item.h"

class XMLTreeItem : public CheckedTreeItem {
 public:
  enum Flag { kLeaf = 0x10000, kChildrenLoaded = 0x20000 };

  XMLTreeItem();
  // Copies the item description (without its handle), check and enabled states, label, name,
  // flags, pairs and column images; the hidden items stay with `other`.
  XMLTreeItem(const XMLTreeItem& other);
  XMLTreeItem& operator=(const XMLTreeItem&) = delete;
  ~XMLTreeItem() override;

  // Checked when true, unchecked when false.
  virtual void SetSelected(bool selected);

  std::string GetText() const;
  void SetText(const std::string& text);
  bool IsSelected() const { return GetCheckState() == check_state::kChecked; }
  // Column 0: the item's image (with TVIF_IMAGE); column n: image n-1 of the further columns;
  // -1 for none. Setting column 0 sets the selected image too.
  int GetImage(int column) const;
  void SetImage(int column, int image);

  bool IsLeaf() const { return (data_.GetFlags() & kLeaf) != 0; }
  void SetLeaf(bool leaf);
  bool AreChildrenLoaded() const { return (data_.GetFlags() & kChildrenLoaded) != 0; }
  void SetChildrenLoaded(bool loaded);
  // Declares `count` children (the expand button).
  void DeclareChildren(int count);

  // A refill's item for this one: its name, title, pairs and column images; flags and check
  // state stay.
  void TakeContentOf(const XMLTreeItem& other);

  XMLControl::TXMLControlItem<XMLTreeItem>& Data() { return data_; }
  const XMLControl::TXMLControlItem<XMLTreeItem>& Data() const { return data_; }

 private:
  XMLControl::TXMLControlItem<XMLTreeItem> data_;
  std::vector<int> column_images_;
};

#endif  // CONTROLS_TREE_XML_TREE_ITEM_H_
