// The filters of a migration, in insertion order. Filters are shared between lists and path
// mappings, never copied: a list copied or assigned takes the other's instances.
#ifndef ENGINE_FILES_FILE_TREE_FILTER_LIST_H_
#define ENGINE_FILES_FILE_TREE_FILTER_LIST_H_

#include <cstddef>
#include <vector>

#include "engine/files/file_tree_filter.h"

class IconFormatParameterInfo;
class XMLArchive;
namespace mfc {
class CArchive;
}

class FileTreeFilterList {
 public:
  using Filters = std::vector<FileTreeFilterPtr>;

  FileTreeFilterList() = default;
  FileTreeFilterList(const FileTreeFilterList& other);
  FileTreeFilterList& operator=(const FileTreeFilterList& other);

  // The list's filter that is the same as `filter`; when there is none, `filter` after it was
  // appended.
  FileTreeFilterPtr AddUnique(const FileTreeFilterPtr& filter);
  // Takes the first filter that is the same as `filter` out of the list; false when none is.
  bool RemoveSame(const FileTreeFilter& filter);
  void Clear() { filters_.clear(); }
  // Stable, by FileTreeFilter::Precedes.
  void Sort();
  const Filters& GetFilters() const { return filters_; }
  std::size_t GetCount() const { return filters_.size(); }
  bool IsEmpty() const { return filters_.empty(); }

  // "FFL0", the count and each filter's "FTF1" form. Reading another tag throws
  // CArchiveException badSchema; reading replaces the list, dropping duplicates.
  void Serialize(mfc::CArchive& archive);
  // One "Filter" element per filter, each with its icon when `icons` holds an image list.
  // Reading adds every consecutive "Filter" element through AddUnique; a failing one throws with
  // the filters read before it kept.
  void SerializeXML(XMLArchive& archive, const IconFormatParameterInfo* icons = nullptr);

  // Takes the other list's filters (a template's). With all three inputs given, a filter whose
  // prepared copy fails is dropped from the other list; so is one this list already holds. The
  // rest are added, shared.
  void MergeFrom(FileTreeFilterList& other,
                 const ShareableReferenceCounterPtr<DocumentTypeList>& document_types,
                 const ShareableReferenceCounterPtr<SettingsTree>& applications,
                 const ShareableReferenceCounterPtr<PathMap>& path_map);
  // Adds an unselected copy of each mapping's filter, chain included, and makes the mapping
  // share the list's instance. True when any mapping had a filter.
  bool CollectFromPathMap(PathMap& path_map);

 private:
  Filters filters_;
};

#endif  // ENGINE_FILES_FILE_TREE_FILTER_LIST_H_
