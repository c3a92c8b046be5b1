/*
 * Lets a list row act as a proxy: reads go to its tree item when there is one and otherwise to
 * values kept in the row. Text and selection are written to both, but an image only to one side.
 */
#include "controls/treelist/xml_tree_list_item.h"

#include "controls/tree/xml_tree_item.h"

XMLTreeListItem::XMLTreeListItem(XMLTreeItem* tree_item) : tree_item_(tree_item), data_(this) {
  Item().mask |= win::LVIF_PARAM;
  // The cast to the base comes first because GetRowData reads the parameter back as that type.
  Item().lParam = reinterpret_cast<win::LPARAM>(static_cast<Talvora::ListItem*>(this));
}

XMLTreeListItem::~XMLTreeListItem() = default;

bool XMLTreeListItem::IsLeaf() const {
  return tree_item_ && tree_item_->IsLeaf();
}

XMLControl::XMLControlItemBase& XMLTreeListItem::Data() {
  if (tree_item_)
    return tree_item_->Data();
  return data_;
}

const XMLControl::XMLControlItemBase& XMLTreeListItem::Data() const {
  if (tree_item_)
    return tree_item_->Data();
  return data_;
}

std::string XMLTreeListItem::GetText() const {
  return tree_item_ ? tree_item_->GetText() : CheckedListItem::GetText();
}

// The base call takes a writable buffer, hence the copy.
void XMLTreeListItem::SetText(const std::string& text) {
  std::string copy = text;
  CheckedListItem::SetText(copy.data(), 0);
  if (tree_item_)
    tree_item_->SetText(text);
}

bool XMLTreeListItem::IsSelected() const {
  return tree_item_ ? tree_item_->IsSelected() : IsChecked();
}

void XMLTreeListItem::SetSelected(bool selected) {
  SetChecked(selected);
  if (tree_item_)
    tree_item_->SetSelected(selected);
}

// Without a tree item only column 0 can have an image; -1 means none, which InsertChildRows
// excludes by testing for zero or more.
int XMLTreeListItem::GetImage(int column) const {
  if (tree_item_)
    return tree_item_->GetImage(column);
  return column == 0 && (Item().mask & win::LVIF_IMAGE) ? Item().iImage : -1;
}

void XMLTreeListItem::SetImage(int column, int image) {
  if (tree_item_) {
    tree_item_->SetImage(column, image);
  } else if (column == 0) {
    Item().mask |= win::LVIF_IMAGE;
    Item().iImage = image;
  }
}
