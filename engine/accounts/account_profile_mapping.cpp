/*
 * Saves and loads one mapping as a tagged binary record, refreshes its destination side from
 * another mapping, and logs it. Serialize works in both directions, so its storing and reading
 * halves must keep the same field order. The password, the two maps and the groups are optional
 * parts, each behind a presence byte. Reading overwrites members as it goes, so an exception part
 * way leaves the mapping half replaced.
 */
#include "engine/accounts/account_profile_mapping.h"

#include <cstring>

#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "shared/crypto/encrypted_data_archive.h"
#include "shared/logs/log.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr char kTag[4] = {'A', 'P', 'M', 'g'};
constexpr win::BYTE kVersion = 4;
constexpr win::BYTE kOldestVersion = 2;

}  // namespace

void AccountProfileMapping::Serialize(mfc::CArchive& archive,
                                      const PathMap* path_map_creator,
                                      const ShortcutMap* shortcut_map_creator) {
  if (archive.IsStoring()) {
    archive.Write(kTag, sizeof kTag);
    archive << kVersion << static_cast<win::LONG>(id_) << static_cast<win::DWORD>(flags_)
            << destination_account_.GetString() << source_account_.GetString() << destination_sid_
            << source_sid_ << destination_profile_key_ << source_profile_key_ << source_hive_file_;
    archive << static_cast<win::BYTE>(0);  // no password
    // When storing, the creator serves only as a switch: the map is written if both it and the
    // creator exist, otherwise a 0 byte takes its place.
    const bool path_map = path_map_creator && path_map_;
    archive << static_cast<win::BYTE>(path_map ? 1 : 0);
    if (path_map)
      path_map_->Serialize(archive);
    const bool shortcut_map = shortcut_map_creator && shortcut_map_;
    archive << static_cast<win::BYTE>(shortcut_map ? 1 : 0);
    if (shortcut_map)
      shortcut_map_->Serialize(archive);
    archive << static_cast<win::BYTE>(groups_.IsEmpty() ? 0 : 1);
    if (!groups_.IsEmpty())
      groups_.Serialize(archive);
    return;
  }

  char tag[sizeof kTag] = {};
  win::BYTE version = 0;
  if (archive.Read(tag, sizeof tag) != sizeof tag || std::memcmp(tag, kTag, sizeof tag) != 0)
    mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema);
  archive >> version;
  // Versions 2, 3 and 4 pass; 1 or 5 throws before any member has been changed.
  if (version < kOldestVersion || version > kVersion)
    mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema);
  win::LONG id = 0;
  win::DWORD flags = 0;
  std::string destination_account;
  std::string source_account;
  archive >> id >> flags >> destination_account >> source_account >> destination_sid_ >>
      source_sid_ >> destination_profile_key_ >> source_profile_key_;
  // A version 2 record has no hive file, so the old value is cleared first and cannot survive in a
  // reused object.
  source_hive_file_.clear();
  if (version >= 3)
    archive >> source_hive_file_;
  id_ = id;
  // For example, stored flags 0x0B become 0x03.
  flags_ = flags & ~kPrepared;
  destination_account_ = AccountPath(destination_account);
  source_account_ = AccountPath(source_account);

  win::BYTE present = 0;
  archive >> present;
  // A password in the record is still read, although the storing half writes 0 here; without one,
  // the member ends up empty.
  password_ = EncryptedString();
  if (present)
    archive >> password_;
  archive >> present;
  path_map_ = PathMapPtr();
  if (present) {
    // The map cannot be skipped, because nothing before it tells its length, so a reader without a
    // creator has to give up.
    if (!path_map_creator)
      mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema);
    path_map_ = path_map_creator->CreateEmpty();
    path_map_->Serialize(archive);
  }
  archive >> present;
  shortcut_map_ = ShortcutMapPtr();
  if (present) {
    if (!shortcut_map_creator)
      mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema);
    shortcut_map_ = shortcut_map_creator->CreateCompatibleMap();
    shortcut_map_->Serialize(archive);
  }
  // Records of versions 2 and 3 end before the groups, which leaves this empty list.
  groups_ = GroupInformationList();
  if (version >= 4) {
    archive >> present;
    if (present)
      groups_.Serialize(archive);
  }
}

bool AccountProfileMapping::Merge(const AccountProfileMapping& incoming) {
  // Ids 0, 1 and 2 must match exactly, while ordinary ids may differ: 1025 merges into 1024, which
  // keeps its own id, but 2 into 1024 is refused.
  if (incoming.id_ != id_ &&
      (incoming.id_ == kNoId || incoming.id_ == kAdministratorId || incoming.id_ == kDefaultUserId))
    return false;
  if (!(incoming.destination_account_ == destination_account_)) {
    SetFlag(kPrepared, false);
    destination_account_ = incoming.destination_account_;
  }
  destination_sid_ = incoming.destination_sid_;
  destination_profile_key_ = incoming.destination_profile_key_;
  return true;
}

void AccountProfileMapping::Dump(Log* log, const std::string& event) const {
  if (!log || !log->IsActive())
    return;
  log->Write(
      FormatString("AccountProfileMap::%s mapping: %d, \"%s\" -> \"%s\"", event.c_str(), id_,
                   source_account_.GetString().c_str(), destination_account_.GetString().c_str()),
      2);
  log->Write(
      FormatString("\"%s\" (\"%s\",\"%s\") -> \"%s\" (\"%s\"), flags=%08x", source_sid_.c_str(),
                   source_profile_key_.c_str(), source_hive_file_.c_str(), destination_sid_.c_str(),
                   destination_profile_key_.c_str(), flags_),
      3);
}
