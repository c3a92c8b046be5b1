/*
 * Keeps one set of flags per text under a lower-cased key and stores the sets as tagged archive
 * records. Merging and loading both go through Add, so two spellings of a text always end in one
 * entry.
 */
#include "engine/settings/application_option_map.h"

#include <cstring>

#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/file.h"
#include "shared/errors/string_utility.h"

namespace {

constexpr char kOptionTag[4] = {'A', 'O', 'O', '0'};
constexpr char kMapTag[4] = {'A', 'O', 'M', '0'};

void ReadTag(mfc::CArchive& archive, const char (&expected)[4]) {
  char tag[4] = {};
  // A short read is treated like a wrong tag.
  if (archive.Read(tag, sizeof tag) != sizeof tag || std::memcmp(tag, expected, sizeof tag) != 0)
    mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema,
                                  archive.GetFile() ? archive.GetFile()->GetFilePath() : "");
}

}  // namespace

void ApplicationOptionObject::Serialize(mfc::CArchive& archive) {
  if (archive.IsStoring()) {
    archive.Write(kOptionTag, sizeof kOptionTag);
    archive << text_ << static_cast<win::DWORD>(flags_);
    return;
  }
  ReadTag(archive, kOptionTag);
  // Read into the same type that storing writes, so that both sides agree on the record's width.
  win::DWORD flags = 0;
  archive >> text_ >> flags;
  flags_ = flags;
}

void ApplicationOptionMap::Add(const ApplicationOptionObject& option) {
  // emplace leaves a held entry untouched: "C:\A.exe" with flags 1, then "c:\a.exe" with flags 4,
  // gives one entry that reads "C:\A.exe" with flags 5.
  auto [position, added] = entries_.emplace(StringUtility::ToLower(option.GetText()), option);
  if (!added)
    position->second.AddFlags(option.GetFlags());
}

void ApplicationOptionMap::Merge(const ApplicationOptionMap& other) {
  if (&other == this)
    return;
  for (const auto& [key, option] : other.entries_)
    Add(option);
}

const ApplicationOptionObject* ApplicationOptionMap::Find(const std::string& text) const {
  auto position = entries_.find(StringUtility::ToLower(text));
  return position == entries_.end() ? nullptr : &position->second;
}

void ApplicationOptionMap::Serialize(mfc::CArchive& archive) {
  if (archive.IsStoring()) {
    archive.Write(kMapTag, sizeof kMapTag);
    archive << static_cast<win::LONG>(entries_.size());
    for (auto& [key, option] : entries_)
      option.Serialize(archive);
    return;
  }
  ReadTag(archive, kMapTag);
  // Emptied only after the tag has matched, so a wrong tag leaves the held entries in place. A
  // count of zero or less then leaves the map empty.
  entries_.clear();
  win::LONG count = 0;
  archive >> count;
  // Entry by entry: a damaged count ends at the end of the archive.
  for (win::LONG i = 0; i < count; ++i) {
    ApplicationOptionObject option;
    option.Serialize(archive);
    Add(option);
  }
}
