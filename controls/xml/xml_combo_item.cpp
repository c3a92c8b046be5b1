/*
 * Holds a native combo box item whose text pointer and item data refer to the object itself.
 * Copying therefore ends in the assignment operator, which redirects both after the raw structure
 * has been copied. The text and image setters also raise the mask bit that marks their field as
 * valid.
 */
#include "controls/xml/xml_combo_item.h"

namespace Talvora {

ComboItem::ComboItem(win::UINT mask,
                     win::INT_PTR item,
                     char* text,
                     int text_capacity,
                     int image,
                     int selected_image,
                     int overlay,
                     int indent,
                     win::LPARAM param)
    : item_{mask, item, text, text_capacity, image, selected_image, overlay, indent, param} {}

void ComboItem::SetText(char* text, int capacity) {
  item_.pszText = text;
  item_.cchTextMax = capacity;
  if (text)
    item_.mask |= win::CBEIF_TEXT;
}

}  // namespace Talvora

XMLComboItem::XMLComboItem() : data_(this) {
  PointAtSelf();
}

XMLComboItem::XMLComboItem(const XMLComboItem& other) : ComboItem(other), data_(this) {
  *this = other;
}

XMLComboItem& XMLComboItem::operator=(const XMLComboItem& other) {
  if (this == &other)
    return *this;
  // This also copies the other item's text pointer and lParam, so PointAtSelf must run after both
  // this and the text_ assignment.
  ComboItem::operator=(other);
  text_ = other.text_;
  PointAtSelf();
  data_.CopyFrom(other.data_);
  selected_ = other.selected_;
  return *this;
}

XMLComboItem::~XMLComboItem() = default;

void XMLComboItem::SetText(const std::string& text) {
  text_ = text;
  ComboItem::SetText(text_.data(), 0);
}

int XMLComboItem::GetImage(int column) const {
  // The mask bit decides, because iImage starts at 0, which would otherwise read as a real image
  // index.
  return column == 0 && (Item().mask & win::CBEIF_IMAGE) ? Item().iImage : -1;
}

void XMLComboItem::SetImage(int column, int image) {
  if (column != 0)
    return;
  Item().mask |= win::CBEIF_IMAGE;
  Item().iImage = image;
}

void XMLComboItem::PointAtSelf() {
  Item().mask |= win::CBEIF_LPARAM;
  Item().lParam = reinterpret_cast<win::LPARAM>(this);
  if (Item().mask & win::CBEIF_TEXT)
    Item().pszText = text_.data();
}
