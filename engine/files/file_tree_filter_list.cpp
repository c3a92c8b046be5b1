/*
 * Keeps a duplicate-free list of shared filters and moves it to and from archives, templates and
 * path mappings. Copying, reading, merging and collecting all add through AddUnique, so
 * FileTreeFilter::IsSameAs decides what counts as a duplicate. That test runs only when a filter
 * is added; a later change to a shared instance is seen by its other holders and is not checked
 * again.
 */
#include "engine/files/file_tree_filter_list.h"

#include <algorithm>
#include <cstring>

#include "engine/accounts/path_map.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "shared/xml/xml_archive.h"

namespace {

constexpr char kListTag[4] = {'F', 'F', 'L', '0'};
constexpr char kFilterElement[] = "Filter";

}  // namespace

FileTreeFilterList::FileTreeFilterList(const FileTreeFilterList& other) {
  *this = other;
}

FileTreeFilterList& FileTreeFilterList::operator=(const FileTreeFilterList& other) {
  // Without this test, assigning a list to itself would clear the very filters it is about to
  // read.
  if (this == &other)
    return *this;
  Clear();
  for (const FileTreeFilterPtr& filter : other.filters_)
    AddUnique(filter);
  return *this;
}

// Callers that need the shared instance must go on with the returned pointer: when an equal filter
// is held, the argument is not stored and its differing fields are not merged.
FileTreeFilterPtr FileTreeFilterList::AddUnique(const FileTreeFilterPtr& filter) {
  for (const FileTreeFilterPtr& held : filters_) {
    if (FileTreeFilter::IsSameAs(held, filter))
      return held;
  }
  filters_.push_back(filter);
  return filter;
}

bool FileTreeFilterList::RemoveSame(const FileTreeFilter& filter) {
  for (auto held = filters_.begin(); held != filters_.end(); ++held) {
    if (FileTreeFilter::IsSameAs(**held, filter)) {
      filters_.erase(held);
      return true;
    }
  }
  return false;
}

void FileTreeFilterList::Sort() {
  std::stable_sort(filters_.begin(), filters_.end(),
                   [](const FileTreeFilterPtr& a, const FileTreeFilterPtr& b) {
                     return FileTreeFilter::Precedes(a, b);
                   });
}

void FileTreeFilterList::Serialize(mfc::CArchive& archive) {
  if (archive.IsStoring()) {
    archive.Write(kListTag, sizeof kListTag);
    archive << static_cast<win::LONG>(filters_.size());
    for (const FileTreeFilterPtr& filter : filters_)
      filter->Serialize(archive);
    return;
  }
  char tag[sizeof kListTag] = {};
  // The tag is checked before Clear, so data of another kind leaves the list as it was.
  if (archive.Read(tag, sizeof tag) != sizeof tag || std::memcmp(tag, kListTag, sizeof tag) != 0)
    mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema);
  Clear();
  win::LONG count = 0;
  archive >> count;
  // Filter by filter: a damaged count ends at the end of the archive.
  for (win::LONG i = 0; i < count; ++i) {
    FileTreeFilterPtr filter(new FileTreeFilter);
    filter->Serialize(archive);
    AddUnique(filter);
  }
}

void FileTreeFilterList::SerializeXML(XMLArchive& archive, const IconFormatParameterInfo* icons) {
  if (archive.IsStoring()) {
    for (const FileTreeFilterPtr& filter : filters_) {
      XMLArchive::ElementScope element(archive, kFilterElement);
      filter->SerializeXML(archive, icons);
    }
    return;
  }
  while (archive.CurrentName() == kFilterElement) {
    FileTreeFilterPtr filter(new FileTreeFilter);
    {
      // The inner block leaves the element before CurrentName looks at the next one.
      XMLArchive::ElementScope element(archive, kFilterElement);
      filter->SerializeXML(archive);
    }
    AddUnique(filter);
  }
}

void FileTreeFilterList::MergeFrom(
    FileTreeFilterList& other,
    const ShareableReferenceCounterPtr<DocumentTypeList>& document_types,
    const ShareableReferenceCounterPtr<SettingsTree>& applications,
    const ShareableReferenceCounterPtr<PathMap>& path_map) {
  const bool prepare = document_types && applications && path_map;
  std::erase_if(other.filters_, [&](const FileTreeFilterPtr& filter) {
    if (prepare) {
      // Prepare changes the filter, so a trial copy takes it and the shared original stays as it
      // was for a later search.
      FileTreeFilter copy(*filter);
      if (!copy.Prepare(document_types, applications, path_map))
        return true;
    }
    return std::any_of(filters_.begin(), filters_.end(), [&](const FileTreeFilterPtr& held) {
      return FileTreeFilter::IsSameAs(held, filter);
    });
  });
  // Duplicates within the other list pass the test above, which looks only at this list; AddUnique
  // drops them here.
  for (const FileTreeFilterPtr& filter : other.filters_)
    AddUnique(filter);
}

bool FileTreeFilterList::CollectFromPathMap(PathMap& path_map) {
  bool any = false;
  for (PathMap::Iterator position = path_map.Begin(true); position.IsValid(); ++position) {
    const PathMappingPtr mapping = position.GetMapping();
    if (!mapping->GetFilter())
      continue;
    any = true;
    // Copying keeps the cleared selected flag away from the mapping's old instance. When an equal
    // filter is already held, that one comes back with its own selection, so two mappings with
    // equal filters share one entry.
    FileTreeFilterPtr copy(new FileTreeFilter(*mapping->GetFilter()));
    copy->SetSelected(false);
    mapping->SetFilter(AddUnique(copy));
  }
  return any;
}
