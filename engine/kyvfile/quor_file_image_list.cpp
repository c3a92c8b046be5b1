/*
 * Keeps, beside the images of a file icon list, entries saying which file and icon number they
 * came from, and stores both in an archive. AddExtractedIcon and MergeFrom set the entry at the
 * index the new image got, so images and entries are matched by index. Serialize writes a tagged
 * form and also reads one without the tag, for which MakeEntriesOfEarlierForm builds the entries
 * from the list itself.
 */
#include "engine/kyvfile/quor_file_image_list.h"

#include <cstring>
#include <vector>

#include "engine/kyvfile/standard_icons.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/file.h"

namespace {

constexpr char kListTag[4] = {'K', 'F', 'I', 'L'};
constexpr win::BYTE kListVersion = 1;
constexpr win::DWORD kMostEntries = 4096;
constexpr int kEarlierProgramIcon = 16;
constexpr int kIconsBesideFileIcons = 37;

}  // namespace

bool QuorFileImageList::Create() {
  if (GetSafeHandle())
    return true;
  if (!FileImageList::Create())
    return false;
  try {
    AddIcon(kProgramIcon);
  } catch (const mfc::CResourceException&) {
    return false;
  }
  return true;
}

int QuorFileImageList::GetInitialCount() const {
  return ExtractedImageList::GetInitialCount() + kIconsBesideFileIcons;
}

int QuorFileImageList::AddExtractedIcon(const std::string& file, int number) {
  int index = FileImageList::AddExtractedIcon(file, number);
  if (index >= 0)
    SetEntry(index, Entry{kHasImage, number, file});
  return index;
}

int QuorFileImageList::AddIconFromFile(const std::string& path, int number) {
  return AddExtractedIcon(path, number);
}

int QuorFileImageList::MapIconIndex(int index) {
  return earlier_form_ && index == kSearchFilterIcon ? kEarlierProgramIcon : index;
}

// The two lists number their images differently, so each icon is copied and the name is mapped to
// its new index here. Names this list already has keep their icon.
void QuorFileImageList::MergeFrom(QuorFileImageList& other) {
  std::map<std::string, int>* ours[] = {&ExtensionIcons(), &FileNameIcons()};
  std::map<std::string, int>* theirs[] = {&other.ExtensionIcons(), &other.FileNameIcons()};
  for (std::size_t map = 0; map < std::size(ours); ++map) {
    for (const auto& [name, other_index] : *theirs[map]) {
      if (ours[map]->count(name))
        continue;
      win::HICON icon = other.ExtractIcon(other_index);
      if (!icon)
        continue;
      int index = Add(icon);
      win::DestroyIcon(icon);
      if (index < 0)
        continue;
      (*ours[map])[name] = index;
      SetEntry(index, other_index < other.GetEntryCount() ? other.GetEntry(other_index)
                                                          : Entry{kHasImage, 0, {}});
    }
  }
}

void QuorFileImageList::Serialize(mfc::CArchive& archive) {
  if (archive.IsStoring()) {
    const int count = GetImageCount();
    archive.Write(kListTag, sizeof kListTag);
    archive << kListVersion << static_cast<win::DWORD>(count);
    for (int i = 0; i < count; ++i)
      GetEntry(i).Serialize(archive);
    FileImageList::Serialize(archive);
    return;
  }
  char tag[4] = {};
  const win::UINT got = archive.Read(tag, sizeof tag);
  if (got != sizeof tag || std::memcmp(tag, kListTag, sizeof tag) != 0) {
    // The archive has read ahead, so Flush first brings the file back to just after the bytes
    // taken. The seek then steps back over them, 4 for a full tag, and the base list reads from
    // its own start.
    archive.Flush();
    archive.GetFile()->Seek(-static_cast<win::LONGLONG>(got), mfc::CFile::current);
    FileImageList::Serialize(archive);
    MakeEntriesOfEarlierForm();
    earlier_form_ = true;
    return;
  }
  win::BYTE version = 0;
  win::DWORD count = 0;
  archive >> version;
  if (version != kListVersion)
    mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema);
  archive >> count;
  // Checked before the vector is made, so that a damaged count cannot size it: 4095 is the largest
  // count taken, 4096 is refused.
  if (count >= kMostEntries)
    mfc::AfxThrowArchiveException(mfc::CArchiveException::badClass);
  std::vector<Entry> entries(count);
  for (Entry& entry : entries)
    entry.Serialize(archive);
  FileImageList::Serialize(archive);
  // The new entries take over only once the images have been read without an exception.
  Entries() = std::move(entries);
  earlier_form_ = false;
}

void QuorFileImageList::MakeEntriesOfEarlierForm() {
  std::vector<Entry> entries;
  const std::string file = GetIconFileName();
  for (int number : GetFileIconIndexes())
    entries.push_back(Entry{kHasImage, number, file});
  // The number is the negated resource id, so -9001.
  entries.push_back(Entry{kHasImage, -static_cast<int>(kProgramIcon), GetModulePath()});
  // Images beyond the known ones get an entry without a file, so that each index has one.
  for (int index = static_cast<int>(entries.size()); index < GetImageCount(); ++index)
    entries.push_back(Entry{kHasImage, 0, {}});
  Entries() = std::move(entries);
}
