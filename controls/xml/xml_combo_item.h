// ComboItem wraps the extended combo box's item; XMLComboItem is the combo's XML item: the
// native item, the item model over it, the selected state and the text the native item shows.
// The combo's item data is the XMLComboItem itself.
#ifndef CONTROLS_XML_XML_COMBO_ITEM_H_
#define CONTROLS_XML_XML_COMBO_ITEM_H_

#include <string>

#include "controls/xml/xml_control_item.h"
#include "platform/ui/combo_box.h"

namespace Talvora {

class ComboItem {
 public:
  ComboItem(win::UINT mask = 0,
            win::INT_PTR item = 0,
            char* text = nullptr,
            int text_capacity = 0,
            int image = 0,
            int selected_image = 0,
            int overlay = 0,
            int indent = 0,
            win::LPARAM param = 0);
  ComboItem(const ComboItem& other) = default;
  ComboItem& operator=(const ComboItem& other) = default;
  virtual ~ComboItem() = default;

  // Adds CBEIF_TEXT when the text is not null.
  void SetText(char* text, int capacity);
  win::COMBOBOXEXITEM& Item() { return item_; }
  const win::COMBOBOXEXITEM& Item() const { return item_; }

 private:
  win::COMBOBOXEXITEM item_;
};

}  // namespace Talvora

class XMLComboItem : public Talvora::ComboItem {
 public:
  XMLComboItem();
  // Copies the native values, the text, the XML part and the selected state; the copy is its
  // own parameter.
  XMLComboItem(const XMLComboItem& other);
  XMLComboItem& operator=(const XMLComboItem& other);
  ~XMLComboItem() override;

  // The item never has children, so no empty "SubTree" is written for it.
  virtual bool HasNoChildren() const { return true; }

  std::string GetText() const { return text_; }
  void SetText(const std::string& text);
  bool IsSelected() const { return selected_; }
  void SetSelected(bool selected) { selected_ = selected; }
  // Only column 0 has an image; -1 for none.
  int GetImage(int column) const;
  void SetImage(int column, int image);

  XMLControl::TXMLControlItem<XMLComboItem>& Data() { return data_; }
  const XMLControl::TXMLControlItem<XMLComboItem>& Data() const { return data_; }

 private:
  void PointAtSelf();

  XMLControl::TXMLControlItem<XMLComboItem> data_;
  bool selected_ = false;
  std::string text_;
};

#endif  // CONTROLS_XML_XML_COMBO_ITEM_H_
