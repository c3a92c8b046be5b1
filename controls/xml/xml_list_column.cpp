/*
 * Reads a column definition from XML and puts it on a list view. Serialize takes the child
 * elements in a fixed order and leaves an Edit to ReadEdit, which collects the editor and the
 * fixed items of a drop-down; ApplyTo passes the native part to the control. The title is owned by
 * title_ while the base class is handed its buffer, so the two are joined again after
 * construction, copying and reading. A refused value raises an exception partway, with the fields
 * read before it already changed.
 */
#include "controls/xml/xml_list_column.h"

#include "controls/xml/xml_control_enumerations.h"
#include "controls/xml/xml_control_names.h"
#include "platform/ui/list_ctrl.h"
#include "platform/win/error.h"
#include "shared/xml/xml_archive.h"

namespace names = XMLControl::names;

namespace {

constexpr int kMostWidthPercent = 1000;

[[noreturn]] void Refuse(const XMLArchive& archive) {
  throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive,
                            win::ERROR_INVALID_PARAMETER);
}

// The text of the attribute of the current element, or `absent`.
std::string AttributeOr(XMLArchive& archive, const char* name, const char* absent) {
  if (!archive.HasAttribute(name))
    return absent;
  std::string text;
  archive >> XMLArchive::Tag(name, XMLArchive::kAttribute) >> text;
  return text;
}

}  // namespace

XMLListColumn::XMLListColumn() {
  PointAtTitle();
}

XMLListColumn::XMLListColumn(const XMLListColumn& other) : ListColumn(other) {
  *this = other;
}

XMLListColumn& XMLListColumn::operator=(const XMLListColumn& other) {
  if (this == &other)
    return *this;
  ListColumn::operator=(other);
  edit_type_ = other.edit_type_;
  sort_type_ = other.sort_type_;
  width_percent_ = other.width_percent_;
  element_ = other.element_;
  sort_element_ = other.sort_element_;
  title_ = other.title_;
  edit_control_ = other.edit_control_;
  fill_name_ = other.fill_name_;
  fixed_items_ = other.fixed_items_;
  // The base part has to refer to this object's own title_, not to that of the source, which may
  // be destroyed sooner.
  PointAtTitle();
  return *this;
}

XMLListColumn::~XMLListColumn() = default;

void XMLListColumn::Serialize(XMLArchive& archive, XMLImageList* small_images) {
  std::string element;
  archive >> XMLArchive::Tag(names::kElement) >> element;
  std::string title;
  XMLArchive::OptionalReader optional(archive);
  optional = names::kTitle;
  optional >> title;
  // A column with an Element but no title uses that text as its title. GetElement then falls back
  // to title_, so one name serves both purposes.
  if (title.empty()) {
    element_.clear();
    title_ = element;
  } else {
    element_ = element;
    title_ = title;
  }
  PointAtTitle();
  // From here on the elements are tested once each, in the order Justify, WidthPercent, SortBy,
  // Edit. A Justify that follows WidthPercent is left unread, and so is what comes after it.
  if (archive.CurrentName() == names::kJustify) {
    std::string justify;
    archive >> XMLArchive::Tag(names::kJustify) >> justify;
    // Only the first letter counts: C or c centres, R or r aligns right, and other text or none
    // aligns left.
    const char first = justify.empty() ? '\0' : justify[0];
    SetJustification(first == 'C' || first == 'c'   ? win::LVCFMT_CENTER
                     : first == 'R' || first == 'r' ? win::LVCFMT_RIGHT
                                                    : win::LVCFMT_LEFT);
  }
  width_percent_ = 100;
  if (archive.CurrentName() == names::kWidthPercent) {
    archive >> XMLArchive::Tag(names::kWidthPercent) >> width_percent_;
    if (width_percent_ < 0 || width_percent_ > kMostWidthPercent)
      Refuse(archive);
  }
  if (archive.CurrentName() == names::kSortBy) {
    // Type belongs to the SortBy the archive stands on, so it is read before the text, which moves
    // the archive past that element.
    sort_type_ = XMLControl::ReadEnumeration(archive, XMLControl::Enumeration::kSortType,
                                             AttributeOr(archive, names::kType, "Text"));
    archive >> XMLArchive::Tag(names::kSortBy) >> sort_element_;
  }
  if (archive.CurrentName() == names::kEdit)
    ReadEdit(archive, small_images);
}

void XMLListColumn::ReadEdit(XMLArchive& archive, XMLImageList* small_images) {
  edit_type_ = XMLControl::ReadEnumeration(archive, XMLControl::Enumeration::kEditType,
                                           AttributeOr(archive, names::kType, "Control"));
  XMLArchive::ElementScope edit(archive, names::kEdit);
  if (archive.CurrentName() != names::kControl)
    return;
  if (edit_type_ == kEditEvent)
    Refuse(archive);
  edit_control_ = XMLControl::ReadEnumeration(archive, XMLControl::Enumeration::kEditControl,
                                              AttributeOr(archive, names::kType, "EditBox"));
  if (edit_control_ == kDropDownList && archive.HasAttribute(names::kFill)) {
    fill_name_ = AttributeOr(archive, names::kFill, "");
    if (fill_name_.empty())
      Refuse(archive);
  }
  XMLArchive::ElementScope control(archive, names::kControl);
  const std::string item_name = archive.CurrentName();
  if (item_name.empty())
    return;
  // The first child's name decides what counts as an item. Children with another name are read and
  // dropped; without that read the archive would not move on and the loop would not end.
  while (!archive.CurrentName().empty()) {
    if (archive.CurrentName() != item_name) {
      std::string ignored;
      archive >> XMLArchive::Tag(archive.CurrentName()) >> ignored;
      continue;
    }
    XMLComboItem item;
    {
      XMLArchive::ElementScope scope(archive, item_name);
      item.Data().SerializeItem(archive, 0, 1, nullptr, small_images, nullptr);
    }
    fixed_items_.push_back(item);
  }
}

void XMLListColumn::PointAtTitle() {
  // The length counts the terminator, so a title of 4 letters gives 5. Assigning title_ may move
  // its buffer, so this call has to follow each change.
  SetText(title_.data(), static_cast<int>(title_.size()) + 1);
}

void XMLListColumn::ApplyTo(mfc::CListCtrl& list, int index, bool append) const {
  if (index > 0 && edit_type_ != kNoEdit)
    list.SetExtendedStyle(list.GetExtendedStyle() | win::LVS_EX_FULLROWSELECT);
  // The mask bits are added to a copy, so they do not stay in the definition; LVCF_SUBITEM is set
  // only when appending.
  win::LVCOLUMN native = Column();
  native.mask |= win::LVCF_WIDTH | win::LVCF_TEXT | (append ? win::LVCF_SUBITEM : 0);
  if (append)
    list.InsertColumn(index, &native);
  else
    list.SetColumn(index, &native);
}
