/*
 * Saves and loads a list of groups as tagged, versioned binary records. The list writes its own
 * header and a count, then lets each entry write itself, and loading follows the same path in
 * reverse. A wrong tag or version raises an archive exception, so callers that load must be ready
 * for one.
 */
#include "engine/accounts/group_information_list.h"

#include <cstring>
#include <utility>

#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"

namespace {

constexpr char kEntryTag[4] = {'G', 'r', 'p', 'E'};
constexpr char kListTag[4] = {'G', 'r', 'p', 'L'};
constexpr win::BYTE kVersion = 1;

// Taking the array by reference keeps its size of 4 in the type. A short read counts as a wrong
// tag.
void ReadHeader(mfc::CArchive& archive, const char (&expected)[4]) {
  char tag[4] = {};
  win::BYTE version = 0;
  if (archive.Read(tag, sizeof tag) != sizeof tag || std::memcmp(tag, expected, sizeof tag) != 0)
    mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema);
  archive >> version;
  if (version != kVersion)
    mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema);
}

}  // namespace

GroupInformationEntry::GroupInformationEntry(std::string name,
                                             std::string domain,
                                             std::int32_t type)
    : name_(std::move(name)), domain_(std::move(domain)), type_(type) {}

void GroupInformationEntry::Serialize(mfc::CArchive& archive) {
  if (archive.IsStoring()) {
    archive.Write(kEntryTag, sizeof kEntryTag);
    archive << kVersion << name_ << domain_ << static_cast<win::LONG>(type_)
            << static_cast<win::BYTE>(added_ ? 1 : 0);
    return;
  }
  ReadHeader(archive, kEntryTag);
  win::LONG type = 0;
  win::BYTE added = 0;
  // The order and widths must match the storing branch, as the fields carry no names.
  archive >> name_ >> domain_ >> type >> added;
  type_ = type;
  added_ = added != 0;
}

void GroupInformationList::Serialize(mfc::CArchive& archive) {
  if (archive.IsStoring()) {
    archive.Write(kListTag, sizeof kListTag);
    archive << kVersion << static_cast<win::LONG>(entries_.size());
    for (GroupInformationEntry& entry : entries_)
      entry.Serialize(archive);
    return;
  }
  ReadHeader(archive, kListTag);
  // Old entries go first; an exception further on leaves the entries read so far.
  entries_.clear();
  win::LONG count = 0;
  archive >> count;
  // Checked before the loop, so a damaged count cannot make the list grow without limit.
  if (count > kMostEntries)
    mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema);
  for (win::LONG i = 0; i < count; ++i) {
    GroupInformationEntry entry;
    entry.Serialize(archive);
    entries_.push_back(std::move(entry));
  }
}
