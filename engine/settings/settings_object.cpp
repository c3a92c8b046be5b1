/*
 * Holds the data of one settings item and moves it to and from the binary archive and XML. Merge
 * combines two definitions of the same item, and the name comparisons give the order in which a
 * tree keeps its children. The binary form keeps the script functions and paths, while the XML
 * form is reduced to what describes the item and its selection.
 */
#include "engine/settings/settings_object.h"

#include <cstring>

#include "engine/kyvfile/kyv_image_list.h"
#include "engine/request/icon_format_parameter_info.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/win/error.h"
#include "shared/errors/string_utility.h"
#include "shared/xml/xml_archive.h"

namespace {

// Four characters without a terminator, so sizeof is exactly the number of bytes written and
// compared.
constexpr char kItemTag[4] = {'S', 'T', 'O', '2'};
constexpr char kFirstItemTag[4] = {'S', 'T', 'O', '1'};
// Flag bits that a merged definition does not pass on.
constexpr std::uint32_t kMergedFlags = 0xFF & ~0x02u;

}  // namespace

SettingsObject::SettingsObject(std::string name,
                               std::string store_function,
                               std::string apply_function,
                               std::string validate_function,
                               std::string script_path,
                               std::int32_t icon)
    : name_(std::move(name)),
      store_function_(std::move(store_function)),
      apply_function_(std::move(apply_function)),
      validate_function_(std::move(validate_function)),
      script_path_(std::move(script_path)),
      icon_(icon) {}

void SettingsObject::Serialize(mfc::CArchive& archive) {
  if (archive.IsStoring()) {
    archive.Write(kItemTag, sizeof kItemTag);
    // Reading takes the fields in this same order. The detected file stands last, so both record
    // forms share everything before it.
    archive << apply_function_ << static_cast<win::LONG>(icon_) << static_cast<win::LONG>(state_)
            << name_ << script_path_ << validate_function_ << store_function_
            << compiled_script_path_ << detected_file_;
    return;
  }
  char tag[4] = {};
  // A record cut off within the tag is refused like an unknown one.
  if (archive.Read(tag, sizeof tag) != sizeof tag)
    mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema);
  const bool second_form = std::memcmp(tag, kItemTag, sizeof tag) == 0;
  if (!second_form && std::memcmp(tag, kFirstItemTag, sizeof tag) != 0)
    mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema);
  win::LONG icon = 0;
  win::LONG state = 0;
  archive >> apply_function_ >> icon >> state >> name_ >> script_path_ >> validate_function_ >>
      store_function_ >> compiled_script_path_;
  // The object may hold a value from before, and the first form brings none to replace it.
  detected_file_.clear();
  if (second_form)
    archive >> detected_file_;
  icon_ = icon;
  state_ = static_cast<State>(state);
  enabled_ = true;
}

void SettingsObject::SerializeXML(XMLArchive& archive, const IconFormatParameterInfo* icons) {
  if (archive.IsStoring()) {
    archive << XMLArchive::Tag("Name") << name_;
    // PartlySelected is written as false and reads back as Unselected; a parent gets its state
    // again from SettingsTree::UpdateStates.
    archive << XMLArchive::Tag("Selected") << (state_ == Selected);
    archive << XMLArchive::Tag("Enabled") << enabled_;
    if (icons)
      WriteIconElement(archive, *icons, icon_);
    return;
  }
  archive >> XMLArchive::Tag("Name") >> name_;
  std::string ignored_text;
  bool selected = false;
  bool ignored_enabled = true;
  XMLArchive::OptionalReader optional(archive);
  optional = "Title";
  optional >> ignored_text;
  optional = "Selected";
  optional >> selected;
  // Read to step over the element; the value is dropped.
  optional = "Enabled";
  optional >> ignored_enabled;
  // The icon element, with its attributes and contents, is passed over whole.
  if (archive.CurrentName() == "Icon")
    XMLArchive::ElementScope icon(archive, "Icon");
  // What may follow is the end of the item or its "SubTree", which the tree's reader takes up.
  // Another element means that the input does not have the expected form.
  const std::string next = archive.CurrentName();
  if (!next.empty() && next != "SubTree")
    throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive, win::ERROR_INVALID_DATA);
  state_ = selected ? Selected : Unselected;
}

void SettingsObject::Merge(const SettingsObject& other) {
  // A definition without functions leaves the functions and the script alone; its icon and flags
  // are still considered below.
  if (!other.store_function_.empty() || !other.apply_function_.empty() ||
      !other.validate_function_.empty()) {
    // File names are compared, not whole paths, so "a\Mail.script" and "b\MAIL.SCRIPT" count as
    // the same script.
    if (StringUtility::CompareNoCase(other.GetScriptName(), GetScriptName()) != 0) {
      // Functions belong to the script that defines them, so the group is replaced as a whole,
      // empty values included. Mixing the two would pair a function name with the wrong script.
      store_function_ = other.store_function_;
      apply_function_ = other.apply_function_;
      validate_function_ = other.validate_function_;
      script_path_ = other.script_path_;
      compiled_script_path_ = other.compiled_script_path_;
      detected_file_ = other.detected_file_;
    } else {
      // Within one script the definitions complete each other: a store function "S" here and just
      // an apply function "A" there give an item with both. The script path stays this item's own.
      for (auto [mine, theirs] : {std::pair{&store_function_, &other.store_function_},
                                  std::pair{&apply_function_, &other.apply_function_},
                                  std::pair{&validate_function_, &other.validate_function_},
                                  std::pair{&compiled_script_path_, &other.compiled_script_path_},
                                  std::pair{&detected_file_, &other.detected_file_}}) {
        if (!theirs->empty())
          *mine = *theirs;
      }
    }
  }
  if (icon_ == 0)
    icon_ = other.icon_;
  // Bits are added and never cleared: flags 0x03 in `other` contribute 0x01.
  flags_ |= other.flags_ & kMergedFlags;
}

std::string SettingsObject::GetScriptName() const {
  auto backslash = script_path_.find_last_of('\\');
  return backslash == std::string::npos ? script_path_ : script_path_.substr(backslash + 1);
}

bool SettingsObject::NameEquals(const std::string& first, const std::string& second) {
  return StringUtility::ToLower(first) == StringUtility::ToLower(second);
}

bool SettingsObject::NameLess(const std::string& first, const std::string& second) {
  // Lower-cases just as NameEquals does, so neither of two equal names is less than the other,
  // which the tree's binary search relies on.
  return StringUtility::ToLower(first) < StringUtility::ToLower(second);
}
