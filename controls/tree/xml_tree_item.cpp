/*
 * Keeps an item's label and main image in the inherited item description, its name, flags and
 * pairs in data_, and the images of further columns in a vector. Leaf and loaded are bits within
 * data_'s flags, so their setters change one bit and write the rest back. Copying makes a detached
 * item, while TakeContentOf refreshes an existing one in place.
 */
#include "controls/tree/xml_tree_item.h"

XMLTreeItem::XMLTreeItem() : CheckedTreeItem(check_state::kUnchecked), data_(this) {}

XMLTreeItem::XMLTreeItem(const XMLTreeItem& other)
    : CheckedTreeItem(other.GetCheckState()), data_(this) {
  Item() = other.Item();
  Item().hItem = nullptr;
  Item().mask &= ~win::TVIF_HANDLE;
  // The copied description still points at the source object; a lookup through lParam must reach
  // this copy instead.
  Item().lParam = reinterpret_cast<win::LPARAM>(this);
  SetText(other.GetText());
  SetEnabled(other.IsEnabled());
  SetCheckState(other.GetCheckState());
  data_.CopyFrom(other.data_);
  column_images_ = other.column_images_;
}

XMLTreeItem::~XMLTreeItem() = default;

void XMLTreeItem::SetSelected(bool selected) {
  SetCheckState(selected ? check_state::kChecked : check_state::kUnchecked);
}

std::string XMLTreeItem::GetText() const {
  const char* text = Item().pszText;
  return text && text != win::LPSTR_TEXTCALLBACK ? std::string(text) : std::string();
}

void XMLTreeItem::SetText(const std::string& text) {
  std::string copy = text;
  CheckedTreeItem::SetText(copy.data(), 0);
}

int XMLTreeItem::GetImage(int column) const {
  if (column == 0)
    return (Item().mask & win::TVIF_IMAGE) ? Item().iImage : -1;
  const auto at = static_cast<std::size_t>(column - 1);
  return column > 0 && at < column_images_.size() ? column_images_[at] : -1;
}

void XMLTreeItem::SetImage(int column, int image) {
  if (column == 0) {
    Item().mask |= win::TVIF_IMAGE | win::TVIF_SELECTEDIMAGE;
    Item().iImage = image;
    Item().iSelectedImage = image;
    return;
  }
  if (column < 0)
    return;
  const auto at = static_cast<std::size_t>(column - 1);
  // Columns skipped over get -1: setting image 7 for column 3 on an empty vector leaves -1, -1, 7.
  if (column_images_.size() <= at)
    column_images_.resize(at + 1, -1);
  column_images_[at] = image;
}

void XMLTreeItem::SetLeaf(bool leaf) {
  const int flags = data_.GetFlags();
  data_.SetFlags(leaf ? flags | kLeaf : flags & ~kLeaf);
}

void XMLTreeItem::SetChildrenLoaded(bool loaded) {
  const int flags = data_.GetFlags();
  data_.SetFlags(loaded ? flags | kChildrenLoaded : flags & ~kChildrenLoaded);
}

void XMLTreeItem::DeclareChildren(int count) {
  Item().mask |= win::TVIF_CHILDREN;
  Item().cChildren = count;
}

void XMLTreeItem::TakeContentOf(const XMLTreeItem& other) {
  // CopyFrom brings the other item's flags along, so this item's own leaf and loaded marks are
  // saved and put back.
  const int flags = data_.GetFlags();
  data_.CopyFrom(other.data_);
  data_.SetFlags(flags);
  SetText(other.GetText());
  if (other.Item().mask & win::TVIF_IMAGE)
    SetImage(0, other.Item().iImage);
  column_images_ = other.column_images_;
}
