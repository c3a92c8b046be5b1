#include "controls/xml/xml_control_item.h"

#include "platform/win/error.h"
#include "shared/xml/xml_archive.h"

namespace XMLControl {
namespace {

constexpr char kNameElement[] = "Name";
constexpr char kTitleElement[] = "Title";
constexpr char kSelectedElement[] = "Selected";
constexpr char kEnabledElement[] = "Enabled";
constexpr char kIconElement[] = "Icon";
constexpr char kSubTreeElement[] = "SubTree";

bool Asked(const std::set<std::string>* filter, const char* name) {
  return !filter || filter->contains(name);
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
  name_ = name == GetTitle() ? std::string() : name;
}

void XMLControlItemBase::SetTitle(const std::string& title) {
  std::string old_title = GetTitle();
  if (title == old_title) {
    return;
  }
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

void XMLControlItemBase::SerializeItem(XMLArchive& archive, const std::set<std::string>* filter) {
  if (archive.IsLoading()) {
    ReadItem(archive, filter);
  } else {
    WriteItem(archive, filter);
  }
}

int XMLControlItemBase::GetFlags() const {
  return flags_;
}

void XMLControlItemBase::SetFlags(int flags) {
  flags_ = flags;
}

void XMLControlItemBase::SetFlag(int flag, bool on) {
  int flags = GetFlags();
  SetFlags(on ? flags | flag : flags & ~flag);
}

void XMLControlItemBase::ReadItem(XMLArchive& archive, const std::set<std::string>* filter) {
  std::string name;
  archive >> XMLArchive::Tag(kNameElement) >> name;
  if (name.empty()) {
    throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive, win::ERROR_INVALID_DATA);
  }
  XMLArchive::OptionalReader optional(archive);
  std::string title;
  optional = kTitleElement;
  optional >> title;
  SetTitle(title.empty() ? name : title);
  SetName(name);
  bool selected = false;
  optional = kSelectedElement;
  optional >> selected;
  SetOwnerSelected(selected);
  bool enabled = true;
  optional = kEnabledElement;
  optional >> enabled;
  SetEnabled(enabled);
  while (archive.CurrentName() == kIconElement) {
    std::string ignored;
    archive >> XMLArchive::Tag(kIconElement) >> ignored;
  }
  XMLObject::Serialize(archive, kSubTreeElement, filter);
}

void XMLControlItemBase::WriteItem(XMLArchive& archive, const std::set<std::string>* filter) {
  std::string title = GetTitle();
  std::string name = GetName();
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
  XMLObject::Serialize(archive, std::string(), filter);
}

}  // namespace XMLControl
