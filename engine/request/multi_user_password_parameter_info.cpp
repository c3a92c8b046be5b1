/*
 * Moves the password rule to and from an XML archive, with Serialize() choosing the direction.
 * Reading derives the rule from what the archive holds: a valid password comes first, then a
 * random element, otherwise no password. Writing emits only the part that the current rule calls
 * for. Both directions walk the same table of class names and bits, so they agree on them.
 */
#include "engine/request/multi_user_password_parameter_info.h"

#include <array>
#include <utility>

#include "engine/request/password_parameter_info.h"
#include "platform/win/error.h"
#include "shared/xml/xml_archive.h"

namespace {

constexpr char kUserMustChange[] = "UserMustChange";
constexpr char kRandom[] = "Random";
constexpr char kLength[] = "Length";
constexpr char kCharacters[] = "Characters";

using Info = MultiUserPasswordParameterInfo;

// The class attributes by name, in the order they are written.
constexpr std::array<std::pair<const char*, std::uint32_t>, 4> kClassAttributes = {{
    {"Digits", Info::kDigits},
    {"Lowercase", Info::kLowercase},
    {"Punctuation", Info::kPunctuation},
    {"Uppercase", Info::kUppercase},
}};

}  // namespace

MultiUserPasswordParameterInfo::MultiUserPasswordParameterInfo() : ParameterInfo(0) {}

MultiUserPasswordParameterInfo::MultiUserPasswordParameterInfo(
    const MultiUserPasswordParameterInfo& other)
    : MultiUserPasswordParameterInfo() {
  *this = other;
}

MultiUserPasswordParameterInfo& MultiUserPasswordParameterInfo::operator=(
    const MultiUserPasswordParameterInfo& other) {
  password_ = other.password_;
  classes_ = other.classes_;
  length_ = other.length_;
  characters_ = other.characters_;
  return *this;
}

void MultiUserPasswordParameterInfo::Serialize(XMLArchive& archive) {
  if (archive.IsLoading())
    Read(archive);
  else
    Write(archive);
}

void MultiUserPasswordParameterInfo::Read(XMLArchive& archive) {
  XMLArchive::OptionalReader optional(archive);
  optional = kUserMustChange;
  optional >> user_must_change_;
  // Reset before anything is tried, so an object that is read again does not keep its former rule.
  rule_ = kNoPassword;
  PasswordParameterInfo password;
  password.Serialize(archive);
  // A password that is not valid means none was given, and the random element is tried next.
  if (password.GetPassword().IsValid()) {
    password_ = password.GetPassword();
    rule_ = kGivenPassword;
    return;
  }
  if (archive.CurrentName() == kRandom)
    ReadRandom(archive);
}

void MultiUserPasswordParameterInfo::ReadRandom(XMLArchive& archive) {
  rule_ = kRandomPassword;
  // Starts from no classes instead of the default set, since absent attributes add theirs: with
  // only "Digits" present and false, the result is 2 + 8 + 1 = 11.
  classes_ = 0;
  for (const auto& [name, bit] : kClassAttributes) {
    bool on = true;
    if (archive.HasAttribute(name))
      archive >> XMLArchive::Tag(name, XMLArchive::kAttribute) >> on;
    if (on)
      classes_ |= bit;
  }
  // Without the attribute the length stays as it was, 8 in a new object.
  if (archive.HasAttribute(kLength)) {
    std::int32_t length = 0;
    archive >> XMLArchive::Tag(kLength, XMLArchive::kAttribute) >> length;
    // The generator would take any number: a negative or huge one must not
    // reach it.
    if (length < kShortestLength || length > kLongestLength)
      throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive,
                                win::ERROR_INVALID_PARAMETER);
    length_ = length;
  }
  // The attributes are read before the element is entered; the scope is needed only for the child.
  XMLArchive::ElementScope random(archive, kRandom);
  XMLArchive::OptionalReader optional(archive);
  optional = kCharacters;
  optional >> characters_;
}

void MultiUserPasswordParameterInfo::Write(XMLArchive& archive) {
  archive << XMLArchive::Tag(kUserMustChange) << user_must_change_;
  if (rule_ == kGivenPassword) {
    PasswordParameterInfo password(password_);
    password.Serialize(archive);
    return;
  }
  if (rule_ != kRandomPassword)
    return;
  XMLArchive::ElementScope random(archive, kRandom);
  // Classes that are off are written too, because reading takes a missing attribute as on.
  for (const auto& [name, bit] : kClassAttributes)
    archive << XMLArchive::Tag(name, XMLArchive::kAttribute) << ((classes_ & bit) != 0);
  archive << XMLArchive::Tag(kLength, XMLArchive::kAttribute) << length_;
  archive << XMLArchive::Tag(kCharacters) << characters_;
}
