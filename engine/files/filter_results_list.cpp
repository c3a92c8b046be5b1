/*
 * Collects what a filter search finds on its worker thread and hands it over to another thread in
 * batches. BeginSearch ties the list to a status and empties it, OnFileFound appends, TakeResults
 * moves the batch out, and EndSearch marks the status finished. One lock guards the results, the
 * signal and the hook. The formatting functions supply the readable size and time for the XML
 * form.
 */
#include "engine/files/filter_results_list.h"

#include <ctime>

#include "engine/files/utc_xml_time.h"
#include "engine/storage/engine_strings.h"
#include "shared/process/status.h"
#include "shared/time/system_time.h"
#include "shared/ui/resource_helpers.h"
#include "shared/xml/xml_archive.h"

namespace {

// The unit's whole number and its tenth, truncated.
std::string FormatInUnit(win::UINT format, std::uint64_t size, int shift) {
  // For 1536 bytes and a shift of 10 the mask is 1023: 1536 >> 10 gives 1, and the remaining 512 *
  // 10 >> 10 gives 5, so "1.5".
  const std::uint64_t unit_mask = (std::uint64_t{1} << shift) - 1;
  return FormatString(format, static_cast<int>(size >> shift),
                      static_cast<int>(((size & unit_mask) * 10) >> shift));
}

}  // namespace

FilterResult::FilterResult()
    : record_(std::string(), KYV::kPresent, FileKYV::kFolder, FileKYV::kDirectoryAttribute) {}

void FilterResult::SerializeXML(XMLArchive& archive) const {
  if (!archive.IsStoring())
    return;
  const Talvora::SystemTime modified(record_.GetTime(0), Talvora::SystemTime::kUtc);
  archive << XMLArchive::Tag("Name") << record_.GetName();
  archive << XMLArchive::Tag("Title") << record_.GetTitle();
  archive << XMLArchive::Tag("Icon") << "Nothing by nothing.";
  archive << XMLArchive::Tag("ParentFolder") << folder_.GetString();
  archive << XMLArchive::Tag("FileSize") << record_.GetSize();
  archive << XMLArchive::Tag("FileSizeText") << FormatFileSize(record_.GetSize());
  archive << XMLArchive::Tag("FileModified") << FormatUtcFields(modified);
  archive << XMLArchive::Tag("FileModifiedText") << FormatFileTime(modified);
}

// The list starts with a status of its own, so IsFinished has one to ask before any search.
FilterResultsList::FilterResultsList() : signal_(StatusPtr(new Status(0, 100))) {
  signal_.GetStatus()->SetFinished(true);
}

void FilterResultsList::OnFileFound(const std::string& folder, const FileKYV& record) {
  std::function<void()> hook;
  {
    AutoExclusiveAccess hold(&lock_);
    results_.emplace_back(FilePath(folder), record);
    // Copied under the lock and run after it: a hook that waits would otherwise block IsFinished
    // and TakeResults on other threads.
    hook = found_hook_;
  }
  if (hook)
    hook();
}

void FilterResultsList::SetFoundHook(std::function<void()> hook) {
  AutoExclusiveAccess hold(&lock_);
  found_hook_ = std::move(hook);
}

void FilterResultsList::BeginSearch(const StatusSignal& signal) {
  AutoExclusiveAccess hold(&lock_);
  // The signal is replaced before the reset, so the previous search's status keeps its state.
  signal_ = signal;
  signal_.GetStatus()->Reset();
  results_.clear();
}

void FilterResultsList::EndSearch() {
  AutoExclusiveAccess hold(&lock_);
  signal_.GetStatus()->SetFinished(true);
}

bool FilterResultsList::IsFinished() const {
  AutoExclusiveAccess hold(&lock_);
  return signal_.GetStatus()->IsFinished();
}

std::vector<FilterResult> FilterResultsList::TakeResults() {
  AutoExclusiveAccess hold(&lock_);
  std::vector<FilterResult> taken;
  // The swap holds the lock only briefly and hands out each result once.
  taken.swap(results_);
  return taken;
}

std::string FormatFileSize(std::uint64_t size) {
  const bool small = (size >> 32) == 0;
  if (small && size < 1024)
    return FormatString(kFileSizeBytesString, static_cast<int>(size));
  if (small && size <= 0xFFFFF)
    return FormatInUnit(kFileSizeKbString, size, 10);
  // The last size shown in Mb is 1073741823 bytes, as 1023.9; one byte more becomes 1.0 Gb.
  if (small && size <= 0x3FFFFFFF)
    return FormatInUnit(kFileSizeMbString, size, 20);
  return FormatInUnit(kFileSizeGbString, size, 30);
}

std::string FormatFileTime(const Talvora::SystemTime& time) {
  const win::SYSTEMTIME fields(Talvora::SystemTime(Talvora::SystemTime::kLocal, time));
  std::tm calendar{};
  // std::tm counts years from 1900 and months from 0: January 2024 becomes 124 and 0.
  calendar.tm_year = fields.wYear - 1900;
  calendar.tm_mon = fields.wMonth - 1;
  calendar.tm_mday = fields.wDay;
  calendar.tm_hour = fields.wHour;
  calendar.tm_min = fields.wMinute;
  calendar.tm_sec = fields.wSecond;
  calendar.tm_wday = fields.wDayOfWeek;
  char text[64] = {};
  std::strftime(text, sizeof text, "%c", &calendar);
  return text;
}
