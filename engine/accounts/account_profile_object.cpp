/*
 * Holds the value of one tree node and converts it to and from a binary record and an XML element.
 * The binary form keeps kind, state and special mark exactly, while the XML keeps only whether the
 * node is selected, and its reader skips the icon and orphan mark. The fixed group names are data
 * as well as labels: IsGroupName recognises groups by them, and Read relies on that for old
 * records.
 */
#include "engine/accounts/account_profile_object.h"

#include <array>
#include <cstring>
#include <utility>

#include "engine/kyvfile/kyv_image_list.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/win/error.h"
#include "shared/errors/string_utility.h"
#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_archive_exception.h"

namespace {

constexpr char kTag[4] = {'A', 'P', 'O', 'b'};
constexpr win::BYTE kVersion = 1;
constexpr char kOrphanSuffix[] = " (?)";

// The order must follow the GroupName enumerators, since GetGroupName uses them as the index. The
// array is built on the first call and lives until the program ends, so references to its strings
// stay valid.
const std::array<std::string, 4>& GroupNames() {
  static const std::array<std::string, 4> names = {
      "All user profiles on source machine",
      "All domain user profiles on source machine",
      "All local user profiles on source machine",
      "All special user profiles on source machine",
  };
  return names;
}

}  // namespace

AccountProfileObject::AccountProfileObject(SpecialAccount special, Kind kind, State state)
    : kind_(kind), state_(state), special_(special), name_(GetSpecialName(special)) {}

AccountProfileObject::AccountProfileObject(std::string name,
                                           std::string domain,
                                           std::string sid,
                                           Kind kind,
                                           State state)
    : kind_(kind),
      state_(state),
      name_(std::move(name)),
      domain_(std::move(domain)),
      sid_(std::move(sid)) {}

const std::string& AccountProfileObject::GetGroupName(GroupName group) {
  return GroupNames()[group];
}

const char* AccountProfileObject::GetSpecialName(SpecialAccount special) {
  // NotSpecial yields an empty name, so an object built with the default arguments fails IsValid
  // until it is given a name.
  switch (special) {
    case Administrator:
      return "Administrator";
    case DefaultUser:
      return "Default User";
    case NotSpecial:
      break;
  }
  return "";
}

bool AccountProfileObject::IsValid() const {
  // Read casts raw numbers to the enums, so the ranges are tested here: a state of 4, for
  // instance, makes the object invalid.
  return !name_.empty() && kind_ >= 0 && state_ >= Selected && state_ <= Unavailable &&
         special_ >= NotSpecial && special_ <= DefaultUser;
}

bool AccountProfileObject::IsContainer() const {
  // Both profile kinds, and any number outside the enum, count as leaves.
  switch (kind_) {
    case TreeRoot:
    case Container:
    case Group:
    case AllProfiles:
    case OrphanGroup:
      return true;
    default:
      return false;
  }
}

bool AccountProfileObject::IsGroupName() const {
  for (const std::string& group : GroupNames()) {
    if (StringUtility::CompareNoCase(name_, group) == 0)
      return true;
  }
  return false;
}

std::string AccountProfileObject::GetDisplayName() const {
  return IsOrphan() ? name_ + kOrphanSuffix : name_;
}

void AccountProfileObject::MergeFrom(const AccountProfileObject& other) {
  // With own flags 0x04 and other flags 0x03, bit 0x02 is masked out and the result is 0x05.
  if (domain_.empty())
    domain_ = other.domain_;
  if (sid_.empty())
    sid_ = other.sid_;
  flags_ |= static_cast<std::uint8_t>(other.flags_ & ~kUnmergedFlag);
}

int AccountProfileObject::Compare(const AccountProfileObject& other) const {
  // Only names count, so "bob" and "Bob" are equal even when their domains or SIDs differ.
  return StringUtility::ToUpper(name_).compare(StringUtility::ToUpper(other.name_));
}

void AccountProfileObject::Write(mfc::CArchive& archive) const {
  archive.Write(kTag, sizeof kTag);
  // The icon and flags are not part of the record.
  archive << kVersion << name_ << domain_ << sid_ << static_cast<win::LONG>(kind_)
          << static_cast<win::LONG>(state_) << static_cast<win::LONG>(special_);
}

void AccountProfileObject::Read(mfc::CArchive& archive) {
  char tag[sizeof kTag] = {};
  win::BYTE version = 0;
  if (archive.Read(tag, sizeof tag) != sizeof tag || std::memcmp(tag, kTag, sizeof tag) != 0)
    mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema);
  archive >> version;
  if (version > kVersion)
    mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema);
  win::LONG kind = 0;
  win::LONG state = 0;
  win::LONG special = 0;
  archive >> name_ >> domain_ >> sid_ >> kind >> state >> special;
  // A stored kind of -1 also stands for the tree root, whose value here is 0.
  kind_ = static_cast<Kind>(kind == -1 ? TreeRoot : kind);
  state_ = static_cast<State>(state);
  special_ = static_cast<SpecialAccount>(special);
  // The flags are not in the record, so old ones must not linger. In the version 0 case below, a
  // group named "SALES" without a domain gets the domain "SALES", while one bearing a fixed group
  // name keeps its domain empty.
  flags_ = 0;
  // The first form stored a one-domain subgroup without its domain.
  if (version == 0 && kind_ == Group && domain_.empty() && !IsGroupName())
    domain_ = name_;
}

void AccountProfileObject::Serialize(XMLArchive& archive, const IconFormatParameterInfo* icons) {
  if (archive.IsStoring()) {
    archive << XMLArchive::Tag("Name") << name_;
    // PartlySelected and Unavailable are both written as false and therefore come back as
    // Unselected.
    archive << XMLArchive::Tag("Selected") << (state_ == Selected);
    if (icons)
      WriteIconElement(archive, *icons, icon_);
    archive << XMLArchive::Tag("Domain") << domain_;
    archive << XMLArchive::Tag("SID") << sid_;
    archive << XMLArchive::Tag("Orphan") << (kind_ == OrphanProfile || kind_ == OrphanGroup);
    return;
  }
  archive >> XMLArchive::Tag("Name") >> name_;
  std::string ignored_text;
  bool selected = false;
  bool ignored_flag = true;
  // The elements are tried in the order in which they are written, so a new element must take the
  // same place in both halves.
  XMLArchive::OptionalReader optional(archive);
  optional = "Title";
  optional >> ignored_text;
  optional = "Selected";
  optional >> selected;
  optional = "Enabled";
  optional >> ignored_flag;
  // The icon element, with its attributes and contents, is passed over whole.
  if (archive.CurrentName() == "Icon")
    XMLArchive::ElementScope icon(archive, "Icon");
  optional = "Domain";
  optional >> domain_;
  optional = "SID";
  optional >> sid_;
  optional = "Orphan";
  optional >> ignored_flag;
  // The name is only looked at, not consumed, so a following "SubTree" is left for the caller to
  // read.
  const std::string next = archive.CurrentName();
  if (!next.empty() && next != "SubTree")
    throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive, win::ERROR_INVALID_DATA);
  // Set last, so a refused element leaves the state as it was, although the name has already been
  // replaced.
  state_ = selected ? Selected : Unselected;
}
