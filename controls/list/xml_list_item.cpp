/*
 * Copies and merges list rows so that each copy is its own row parameter, and keeps the images of
 * the columns from 1 on in a vector beside the native image of column 0.
 */
#include "controls/list/xml_list_item.h"

XMLListItem::XMLListItem() : data_(this) {}

XMLListItem::XMLListItem(const XMLListItem& other) : data_(this) {
  *this = other;
}

XMLListItem& XMLListItem::operator=(const XMLListItem& other) {
  if (this == &other)
    return *this;
  // Brings along the other item's lParam, so PointAtSelf has to run afterwards.
  Item() = other.Item();
  SetText(other.GetText());
  PointAtSelf();
  data_.CopyFrom(other.data_);
  images_ = other.images_;
  return *this;
}

XMLListItem::~XMLListItem() = default;

void XMLListItem::SetText(const std::string& text) {
  std::string copy = text;
  CheckedListItem::SetText(copy.data(), 0);
}

int XMLListItem::GetImage(int column) const {
  if (column == 0)
    return (Item().mask & win::LVIF_IMAGE) ? Item().iImage : -1;
  const auto at = static_cast<std::size_t>(column - 1);
  return column > 0 && at < images_.size() ? images_[at] : -1;
}

void XMLListItem::SetImage(int column, int image) {
  if (column == 0) {
    Item().mask |= win::LVIF_IMAGE;
    Item().iImage = image;
    return;
  }
  if (column < 0)
    return;
  const auto at = static_cast<std::size_t>(column - 1);
  // Gaps are filled with -1: setting column 3 on an empty vector writes index 2 and leaves columns
  // 1 and 2 without an image.
  if (images_.size() <= at)
    images_.resize(at + 1, -1);
  images_[at] = image;
}

void XMLListItem::TakeContentOf(const XMLListItem& other) {
  // Saved because this item keeps its own flags whatever CopyFrom brings.
  const int flags = data_.GetFlags();
  data_.CopyFrom(other.data_);
  data_.SetFlags(flags);
  SetText(other.GetText());
  if (other.Item().mask & win::LVIF_IMAGE)
    SetImage(0, other.Item().iImage);
  images_ = other.images_;
}

void XMLListItem::PointAtSelf() {
  Item().mask |= win::LVIF_PARAM;
  Item().lParam = reinterpret_cast<win::LPARAM>(this);
}
