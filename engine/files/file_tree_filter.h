// A rule that selects files and folders of the file catalog: name patterns (given, or those of a
// document type or an application), one of the file times, the size, the attributes and a
// look-in folder. Filters are shared by reference count between lists and path mappings.
#ifndef ENGINE_FILES_FILE_TREE_FILTER_H_
#define ENGINE_FILES_FILE_TREE_FILTER_H_

#include <cstdint>
#include <string>

#include "shared/memory/exclusive_access.h"
#include "shared/memory/reference_counter.h"
#include "shared/paths/file_path.h"
#include "shared/time/system_time.h"

class DocumentTypeList;
class FileKYV;
class IconFormatParameterInfo;
class PathMap;
class SettingsTree;
class XMLArchive;
namespace mfc {
class CArchive;
}

class FileTreeFilter : public ReferenceCounter<VirtualExclusiveAccess<FreeAccess>> {
 public:
  // Which time of a file a date range tests.
  enum DateType : std::int32_t { kNoDate = 0, kModified = 1, kCreated = 2, kLastAccessed = 3 };
  enum DateRange : std::int32_t {
    kNoDateRange = 0,
    kBetween = 1,
    kPreviousMonths = 2,
    kPreviousDays = 3
  };
  enum SizeRange : std::int32_t { kNoSize = 0, kApproximately = 1, kAtLeast = 2, kAtMost = 3 };

  FileTreeFilter() = default;
  FileTreeFilter(const FileTreeFilter& other) = default;
  FileTreeFilter& operator=(const FileTreeFilter& other) = default;

  // Whether any condition is set.
  bool IsActive() const;
  // The display text (the XML "Name"): the conditions in words, from the engine's texts.
  std::string GetDescription() const;

  // Once: turns the document type (or the application's document extensions) into name patterns
  // and sets the attribute test, the date window, the size bounds and the look-in folder (from
  // the path map's mapping of MidLookIn). False, leaving the filter unprepared, when the list
  // lacks the document type or the tree the application.
  bool Prepare(const ShareableReferenceCounterPtr<DocumentTypeList>& document_types,
               const ShareableReferenceCounterPtr<SettingsTree>& applications,
               const ShareableReferenceCounterPtr<PathMap>& path_map);
  // The record found in `folder` is selected. Folders never pass a size or date test.
  bool Matches(const FilePath& folder, const FileKYV& record) const;

  // "FTF1" and the fields; reading another tag throws CArchiveException badSchema.
  void Serialize(mfc::CArchive& archive);
  // The elements of one filter, with the search-filter icon when `icons` holds an image list.
  // Reading requires "Name" (its text is not kept), takes the others when present and throws
  // XMLArchiveException code 9 with error 87 for a further element, with error 13 for a filter
  // that is not active afterwards.
  void SerializeXML(XMLArchive& archive, const IconFormatParameterInfo* icons = nullptr);

  // The order of a group in the search: exclusive filters first, then parent-of filters, then
  // by description bytewise.
  static bool Precedes(const FileTreeFilter& a, const FileTreeFilter& b);
  // The same object, or descriptions equal without regard to case.
  static bool IsSameAs(const FileTreeFilter& a, const FileTreeFilter& b);
  static bool Precedes(const ShareableReferenceCounterPtr<FileTreeFilter>& a,
                       const ShareableReferenceCounterPtr<FileTreeFilter>& b) {
    return Precedes(*a, *b);
  }
  static bool IsSameAs(const ShareableReferenceCounterPtr<FileTreeFilter>& a,
                       const ShareableReferenceCounterPtr<FileTreeFilter>& b) {
    return IsSameAs(*a, *b);
  }

  std::uint64_t GetMaxSize() const { return max_size_; }
  std::uint64_t GetMinSize() const { return min_size_; }
  std::uint32_t GetAttributeValue() const { return attribute_value_; }
  void SetAttributeValue(std::uint32_t value) { attribute_value_ = value; }
  std::uint32_t GetAttributeMask() const { return attribute_mask_; }
  void SetAttributeMask(std::uint32_t mask) { attribute_mask_ = mask; }
  std::int32_t GetDateType() const { return date_type_; }
  void SetDateType(std::int32_t type) { date_type_ = type; }
  std::int32_t GetDateRange() const { return date_range_; }
  void SetDateRange(std::int32_t range) { date_range_ = range; }
  std::int32_t GetSizeRange() const { return size_range_; }
  void SetSizeRange(std::int32_t range) { size_range_ = range; }
  // Id of the path mapping whose source path is the look-in folder; 0 none.
  std::int32_t GetMidLookIn() const { return mid_look_in_; }
  void SetMidLookIn(std::int32_t id) { mid_look_in_ = id; }
  std::int32_t GetDaysOrMonths() const { return days_or_months_; }
  void SetDaysOrMonths(std::int32_t count) { days_or_months_ = count; }
  std::int32_t GetKilobytes() const { return kilobytes_; }
  void SetKilobytes(std::int32_t kilobytes) { kilobytes_ = kilobytes; }
  bool IsSelected() const { return selected_; }
  void SetSelected(bool selected) { selected_ = selected; }
  bool IsExclusive() const { return exclusive_; }
  void SetExclusive(bool exclusive) { exclusive_ = exclusive; }
  bool GetUseParentFolder() const { return use_parent_folder_; }
  void SetUseParentFolder(bool use) { use_parent_folder_ = use; }
  bool GetIncludeSubfolders() const { return include_subfolders_; }
  void SetIncludeSubfolders(bool include) { include_subfolders_ = include; }
  const std::string& GetApplication() const { return application_; }
  void SetApplication(const std::string& name) { application_ = name; }
  const std::string& GetDocumentType() const { return document_type_; }
  void SetDocumentType(const std::string& name) { document_type_ = name; }
  // Name patterns separated by ";".
  const std::string& GetMatch() const { return match_; }
  void SetMatch(const std::string& patterns) { match_ = patterns; }
  const FilePath& GetLookIn() const { return look_in_; }
  void SetLookIn(const FilePath& folder) { look_in_ = folder; }
  const std::string& GetLookInKey() const { return look_in_key_; }
  const Talvora::SystemTime& GetStart() const { return start_; }
  void SetStart(const Talvora::SystemTime& start) { start_ = start; }
  const Talvora::SystemTime& GetEnd() const { return end_; }
  void SetEnd(const Talvora::SystemTime& end) { end_ = end; }
  bool IsPrepared() const { return is_prepared_; }

 private:
  bool PrepareMatch(const DocumentTypeList* document_types, SettingsTree* applications);
  void PrepareAttributes(const DocumentTypeList* document_types);
  void PrepareDates();
  void PrepareSizes();
  void PrepareLookIn(PathMap* path_map);
  bool AttributesMatch(const FileKYV& record) const;
  bool SizeMatches(const FileKYV& record) const;
  bool LookInMatches(const FilePath& folder) const;
  bool DateMatches(const FileKYV& record) const;
  bool NameMatches(const FileKYV& record) const;
  void ReadXML(XMLArchive& archive);
  void WriteXML(XMLArchive& archive, const IconFormatParameterInfo* icons);

  std::uint64_t max_size_ = 0;
  std::uint64_t min_size_ = 0;
  std::uint32_t attribute_value_ = 0;
  std::uint32_t attribute_mask_ = 0;
  std::int32_t date_type_ = kNoDate;
  std::int32_t date_range_ = kNoDateRange;
  std::int32_t size_range_ = kNoSize;
  std::int32_t mid_look_in_ = 0;
  std::int32_t days_or_months_ = 0;
  std::int32_t kilobytes_ = 0;
  bool selected_ = true;
  bool exclusive_ = false;
  bool use_parent_folder_ = false;
  bool include_subfolders_ = true;
  std::string application_;
  std::string document_type_;
  std::string match_;
  // Lower-cased look-in path without a trailing "\".
  std::string look_in_key_;
  FilePath look_in_;
  Talvora::SystemTime end_;
  Talvora::SystemTime start_;
  bool is_prepared_ = false;
};

using FileTreeFilterPtr = ShareableReferenceCounterPtr<FileTreeFilter>;

#endif  // ENGINE_FILES_FILE_TREE_FILTER_H_
