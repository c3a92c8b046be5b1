/*
 * Keeps the name, title, flags and XML form of an item embedded in a native one. The title,
 * selection and images live in the owner and are reached through virtual calls, while the name,
 * flags and pairs are held here. SetName and SetTitle together keep the rule that a name equal to
 * the title is stored as empty. SerializeItem branches to ReadItem or WriteItem, which must agree
 * on the order of elements and on how an omitted title is expressed.
 */
#include "controls/xml/xml_control_item.h"

#include <algorithm>

#include "controls/xml/xml_control_names.h"
#include "controls/xml/xml_image_list.h"
#include "platform/win/error.h"
#include "shared/xml/xml_archive.h"

namespace XMLControl {
namespace {

constexpr const char* kNameElement = names::kName;
constexpr const char* kTitleElement = names::kTitle;
constexpr const char* kSelectedElement = names::kSelected;
constexpr const char* kEnabledElement = names::kEnabled;
constexpr const char* kIconElement = names::kIcon;
constexpr const char* kSubTreeElement = names::kSubTree;
// Has to stay equal to XMLControlBase::kFormatNone, since callers pass values of that enumeration
// as the format.
constexpr int kFormatNone = 0;

bool Asked(const std::set<std::string>* filter, const char* name) {
  // No filter means that everything was asked for.
  return !filter || filter->contains(name);
}

// The column an icon read with `element_name` belongs to: the column of that element name, or
// for an icon without one the "Title" column, else the "Name" column, else one without a name;
// -1 when none is.
int ColumnOfIcon(const std::vector<std::string>& column_names, const std::string& element_name) {
  auto find = [&](const std::string& name) {
    auto found = std::find(column_names.begin(), column_names.end(), name);
    return found == column_names.end() ? -1 : static_cast<int>(found - column_names.begin());
  };
  // An icon that names an element gets no fallback: if no column has that name, the answer is -1.
  if (!element_name.empty())
    return find(element_name);
  // With the columns "Name" and "Title", an unnamed icon goes to column 1, because "Title" is
  // tried first.
  for (const char* name : {names::kTitle, names::kName, ""}) {
    if (int column = find(name); column >= 0)
      return column;
  }
  return -1;
}

}  // namespace

XMLControlItemBase::XMLControlItemBase() = default;

XMLControlItemBase::~XMLControlItemBase() = default;

void XMLControlItemBase::Set(const std::string& name, const std::string& value) {
  if (name == kNameElement) {
    SetName(value);
  } else if (name.empty() || name == kTitleElement) {
    SetTitle(value);
  } else {
    XMLObject::Set(name, value);
  }
}

bool XMLControlItemBase::IsValid() const {
  return !GetTitle().empty();
}

bool XMLControlItemBase::IsEnabled() const {
  return (GetFlags() & kEnabled) != 0;
}

void XMLControlItemBase::SetEnabled(bool enabled) {
  SetFlag(kEnabled, enabled);
}

bool XMLControlItemBase::IsCurrent() const {
  return (GetFlags() & kCurrent) != 0;
}

void XMLControlItemBase::SetCurrent(bool current) {
  SetFlag(kCurrent, current);
}

bool XMLControlItemBase::IsHidden() const {
  return (GetFlags() & kHidden) != 0;
}

void XMLControlItemBase::SetHidden(bool hidden) {
  SetFlag(kHidden, hidden);
}

std::string XMLControlItemBase::GetName() const {
  return name_.empty() ? GetTitle() : name_;
}

void XMLControlItemBase::SetName(const std::string& name) {
  if (name == GetName()) {
    return;
  }
  // An empty name_ makes GetName follow the title, so a name equal to the title is cleared rather
  // than stored.
  name_ = name == GetTitle() ? std::string() : name;
}

void XMLControlItemBase::SetTitle(const std::string& title) {
  std::string old_title = GetTitle();
  if (title == old_title) {
    return;
  }
  // The name was following the old title, so it is pinned before the title changes. Going from
  // title "A" to "B" stores "A" as the name; going back to "A" clears it again below.
  if (name_.empty()) {
    name_ = old_title;
  }
  if (name_ == title) {
    name_.clear();
  }
  SetOwnerTitle(title);
}

std::string XMLControlItemBase::GetValue(const std::string& name) const {
  if (name == kNameElement) {
    return GetName();
  }
  if (name.empty() || name == kTitleElement) {
    return GetTitle();
  }
  return Get(name);
}

void XMLControlItemBase::SerializeItem(XMLArchive& archive,
                                       int format,
                                       int colours,
                                       const std::set<std::string>* filter,
                                       XMLImageList* images,
                                       const std::vector<std::string>* column_names) {
  if (archive.IsLoading()) {
    ReadItem(archive, format, colours, filter, images, column_names);
  } else {
    WriteItem(archive, format, colours, filter, images, column_names);
  }
}

int XMLControlItemBase::GetFlags() const {
  return flags_;
}

void XMLControlItemBase::SetFlags(int flags) {
  flags_ = flags;
}

// The title is not copied, as it belongs to the owner. The owner has to copy its text as well, or
// an empty name_ would resolve to a different name.
void XMLControlItemBase::AssignFrom(const XMLControlItemBase& other) {
  XMLObject::operator=(other);
  flags_ = other.flags_;
  name_ = other.name_;
}

void XMLControlItemBase::SetFlag(int flag, bool on) {
  // Goes through the virtual GetFlags and SetFlags, so a class overriding them sees each
  // single-flag change.
  int flags = GetFlags();
  SetFlags(on ? flags | flag : flags & ~flag);
}

void XMLControlItemBase::ReadItem(XMLArchive& archive,
                                  int format,
                                  int colours,
                                  const std::set<std::string>* filter,
                                  XMLImageList* images,
                                  const std::vector<std::string>* column_names) {
  std::string name;
  archive >> XMLArchive::Tag(kNameElement) >> name;
  if (name.empty()) {
    throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive, win::ERROR_INVALID_DATA);
  }
  XMLArchive::OptionalReader optional(archive);
  std::string title;
  optional = kTitleElement;
  optional >> title;
  // An empty title stands for one equal to the name, as WriteItem writes it. SetTitle may store
  // the old title as the name, and the SetName call after it replaces that with the name just
  // read.
  SetTitle(title.empty() ? name : title);
  SetName(name);
  bool selected = false;
  optional = kSelectedElement;
  optional >> selected;
  SetOwnerSelected(selected);
  // Starts as true, so an item stays enabled when no value is read for it.
  bool enabled = true;
  optional = kEnabledElement;
  optional >> enabled;
  SetEnabled(enabled);
  int placed = 0;
  for (int icon = 0; archive.CurrentName() == kIconElement; ++icon) {
    if (!images) {
      std::string ignored;
      // The element must still be consumed, or CurrentName would stay on it and the loop would not
      // end.
      archive >> XMLArchive::Tag(kIconElement) >> ignored;
      continue;
    }
    images->SerializeIcon(archive, format, colours);
    int column = icon;
    if (column_names) {
      column = ColumnOfIcon(*column_names, images->GetElementName());
      if (column >= 0) {
        // Remembers the last matched column. With the columns "Title" and "State", an icon for
        // "State" sets this to 1, and a later icon without a match is then dropped; had that icon
        // come first, it would have gone to column 0.
        placed = column;
      } else if (placed == 0) {
        column = 0;
      }
    }
    if (column >= 0) {
      SetColumnImage(column, images->GetCurrentIndex());
    }
  }
  XMLObject::Serialize(archive, kSubTreeElement, filter);
}

void XMLControlItemBase::WriteItem(XMLArchive& archive,
                                   int format,
                                   int colours,
                                   const std::set<std::string>* filter,
                                   XMLImageList* images,
                                   const std::vector<std::string>* column_names) {
  std::string title = GetTitle();
  std::string name = GetName();
  // Written whatever the filter says, because ReadItem rejects an item without a name.
  archive << XMLArchive::Tag(kNameElement) << name;
  if (Asked(filter, kTitleElement)) {
    archive << XMLArchive::Tag(kTitleElement) << (title == name ? std::string() : title);
  }
  if (Asked(filter, kSelectedElement)) {
    archive << XMLArchive::Tag(kSelectedElement) << IsOwnerSelected();
  }
  if (Asked(filter, kEnabledElement)) {
    archive << XMLArchive::Tag(kEnabledElement) << IsEnabled();
  }
  if (format != kFormatNone && images) {
    XMLArchive::KeepSameNamed icons(archive);
    // Stops at the first column without an image, so with images on columns 0 and 2 only the first
    // is written.
    for (int column = 0; GetColumnImage(column) >= 0; ++column) {
      images->SetCurrentIndex(GetColumnImage(column));
      if (column_names) {
        // Set anew for each icon, even to an empty text beyond the known columns, so that no icon
        // carries the element name of the one before.
        images->SetElementName(static_cast<std::size_t>(column) < column_names->size()
                                   ? (*column_names)[static_cast<std::size_t>(column)]
                                   : std::string());
      }
      images->SerializeIcon(archive, format, colours);
    }
  }
  XMLObject::Serialize(archive, std::string(), filter);
}

}  // namespace XMLControl
