// XMLListItem: the list control's row: the checked list row, the item model over it (its title
// is the row's text, its selected state the check box) and the images of the further columns.
// The row's parameter is the XMLListItem itself.
#ifndef CONTROLS_LIST_XML_LIST_ITEM_H_
#define CONTROLS_LIST_XML_LIST_ITEM_H_

#include <string>
#include <vector>

#include "controls/window/checked_list_control.h"
#include "controls/xml/xml_control_item.h"

class XMLListItem : public CheckedListItem {
 public:
  XMLListItem();
  // Copies the native values, the text, the XML part and the column images; the copy is its
  // own parameter.
  XMLListItem(const XMLListItem& other);
  XMLListItem& operator=(const XMLListItem& other);
  ~XMLListItem() override;

  // A row never has children, so no empty "SubTree" is written for it.
  virtual bool HasNoChildren() const { return true; }

  std::string GetText() const { return CheckedListItem::GetText(); }
  void SetText(const std::string& text);
  bool IsSelected() const { return IsChecked(); }
  void SetSelected(bool selected) { SetChecked(selected); }
  // Column 0: the native image (with LVIF_IMAGE); column k: the k-th further image; -1 for
  // none.
  int GetImage(int column) const;
  void SetImage(int column, int image);

  // A refill's item for this one: its name, title, pairs and column images; the flags and the
  // check box stay.
  void TakeContentOf(const XMLListItem& other);

  XMLControl::TXMLControlItem<XMLListItem>& Data() { return data_; }
  const XMLControl::TXMLControlItem<XMLListItem>& Data() const { return data_; }

 private:
  void PointAtSelf();

  XMLControl::TXMLControlItem<XMLListItem> data_;
  std::vector<int> images_;
};

#endif  // CONTROLS_LIST_XML_LIST_ITEM_H_
