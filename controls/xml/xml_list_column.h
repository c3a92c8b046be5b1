// XMLListColumn: a column definition of an XML control, read from a "Column" element of an
// Initialize request: the element it shows, its title, justification, width in percent of the
// window, the element it sorts by and how, and how its cells are edited.
#ifndef CONTROLS_XML_XML_LIST_COLUMN_H_
#define CONTROLS_XML_XML_LIST_COLUMN_H_

#include <string>
#include <vector>

#include "controls/window/list_item.h"
#include "controls/xml/xml_combo_item.h"

class XMLArchive;
class XMLImageList;
namespace mfc {
class CListCtrl;
}

class XMLListColumn : public Talvora::ListColumn {
 public:
  enum EditType { kNoEdit = -1, kEditControl = 0, kEditEvent = 1 };
  enum SortType { kSortText = 0, kSortValue = 1 };
  enum EditControl { kEditBox = 0, kDropDownList = 1 };

  XMLListColumn();
  XMLListColumn(const XMLListColumn& other);
  XMLListColumn& operator=(const XMLListColumn& other);
  ~XMLListColumn() override;

  // Reads a Column element (the archive stands inside it); the icons of the drop-down's fixed
  // items go to `small_images`. A WidthPercent outside 0 to 1000, an unknown sort type, edit
  // type or edit control, an empty Fill and a Control under an Edit of type Event raise
  // XMLArchiveException code 9 with Win32 87.
  void Serialize(XMLArchive& archive, XMLImageList* small_images);

  // Makes column `index` of the list view this definition, changing it or appending it; a column
  // other than the first that can be edited makes the rows select whole.
  void ApplyTo(mfc::CListCtrl& list, int index, bool append) const;

  // The element when one was given with a title, else the title.
  std::string GetElement() const { return element_.empty() ? title_ : element_; }
  const std::string& GetSortElement() const { return sort_element_; }
  const std::string& GetTitle() const { return title_; }
  int GetEditType() const { return edit_type_; }
  int GetSortType() const { return sort_type_; }
  int GetWidthPercent() const { return width_percent_; }
  void SetWidthPercent(int percent) { width_percent_ = percent; }
  int GetEditControl() const { return edit_control_; }
  // The method that fills the drop-down.
  const std::string& GetFillName() const { return fill_name_; }
  const std::vector<XMLComboItem>& GetFixedItems() const { return fixed_items_; }

 private:
  void ReadEdit(XMLArchive& archive, XMLImageList* small_images);
  void PointAtTitle();

  int edit_type_ = kNoEdit;
  int sort_type_ = kSortText;
  int width_percent_ = 100;
  std::string element_;
  std::string sort_element_;
  std::string title_;
  int edit_control_ = kEditBox;
  std::string fill_name_;
  std::vector<XMLComboItem> fixed_items_;
};

#endif  // CONTROLS_XML_XML_LIST_COLUMN_H_
