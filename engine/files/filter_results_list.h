// The results of a filter search for the wizard: each found entry with the folder that holds it,
// kept until the wizard takes them, and whether the search that fills the list has finished.
#ifndef ENGINE_FILES_FILTER_RESULTS_LIST_H_
#define ENGINE_FILES_FILTER_RESULTS_LIST_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/files/file_tree_filter_search_call_back.h"
#include "engine/storage/file_kyv.h"
#include "shared/memory/exclusive_access.h"
#include "shared/paths/file_path.h"
#include "shared/process/status_signal.h"

class XMLArchive;

namespace Talvora {
class SystemTime;
}  // namespace Talvora

class FilterResult {
 public:
  // An empty folder path and an unnamed folder record.
  FilterResult();
  FilterResult(const FilePath& folder, const FileKYV& record) : folder_(folder), record_(record) {}

  const FilePath& GetFolder() const { return folder_; }
  const FileKYV& GetRecord() const { return record_; }

  // Writes the result's elements; a reading archive is left untouched.
  void SerializeXML(XMLArchive& archive) const;

 private:
  FilePath folder_;
  FileKYV record_;
};

class FilterResultsList : public FileTreeFilterSearchCallBack {
 public:
  // Finished until a search begins.
  FilterResultsList();

  void OnFileFound(const std::string& folder, const FileKYV& record) override;

  // The list follows `signal`'s status from now on (it is reset) and drops earlier results.
  void BeginSearch(const StatusSignal& signal);
  // Counts the current search as finished.
  void EndSearch();
  bool IsFinished() const;
  // The results gathered since the last take, in arrival order; the list keeps none of them.
  std::vector<FilterResult> TakeResults();

  // Runs on the search's thread after each found file was added, outside the list's lock: lets a
  // test hold a search while it runs. None by default.
  void SetFoundHook(std::function<void()> hook);

 private:
  VirtualExclusiveAccess<CriticalSection> lock_;
  StatusSignal signal_;
  std::vector<FilterResult> results_;
  std::function<void()> found_hook_;
};

// "12 bytes" below 1 Kb, else Kb, Mb or Gb with one truncated decimal ("1.5 Kb").
std::string FormatFileSize(std::uint64_t size);
// The time in local time, in the locale's date and time form.
std::string FormatFileTime(const Talvora::SystemTime& time);

#endif  // ENGINE_FILES_FILTER_RESULTS_LIST_H_
