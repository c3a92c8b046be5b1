#include "shared/paths/folder_iterator.h"

#include <cstring>

#include "platform/win/error.h"
#include "shared/time/system_file_time.h"
#include "shared/time/system_time.h"

namespace {

bool IsSearchOpen(win::HANDLE search) {
  return search && search != win::INVALID_HANDLE_VALUE;
}

}  // namespace

FolderIterator::Results::Results(const FilePath& pattern, const win::WIN32_FIND_DATAA& find_data)
    : find_data_(find_data) {
  FillPaths(pattern);
}

std::string FolderIterator::Results::GetFileName() const {
  return std::string(find_data_.cFileName,
                     strnlen(find_data_.cFileName, sizeof find_data_.cFileName));
}

std::uint64_t FolderIterator::Results::GetFileSize() const {
  return (static_cast<std::uint64_t>(find_data_.nFileSizeHigh) << 32) | find_data_.nFileSizeLow;
}

Talvora::SystemFileTime FolderIterator::Results::GetFileTimes() const {
  using Talvora::SystemFileTime;
  using Talvora::SystemTime;
  SystemFileTime times;
  times.Time(SystemFileTime::kCreationTime,
             SystemTime(find_data_.ftCreationTime, SystemTime::kUtc));
  times.Time(SystemFileTime::kLastAccessTime,
             SystemTime(find_data_.ftLastAccessTime, SystemTime::kUtc));
  times.Time(SystemFileTime::kLastWriteTime,
             SystemTime(find_data_.ftLastWriteTime, SystemTime::kUtc));
  return times;
}

void FolderIterator::Results::Clear() {
  find_data_ = win::WIN32_FIND_DATAA{};
  full_path_ = FilePath();
  folder_ = FilePath();
}

void FolderIterator::Results::FillPaths(const FilePath& pattern) {
  folder_ = pattern;
  folder_.RemoveLastComponent();
  if (folder_.GetString().size() < 3)
    folder_ = FilePath(Path(folder_.GetString() + "\\"));
  full_path_ = folder_;
  full_path_.Append(GetFileName());
}

FolderIterator::FolderIterator(const FilePath& folder,
                               bool append_wild_card,
                               Results* results,
                               bool skip_dots,
                               Filter filter)
    : results_(results), filter_(filter), skip_dots_(skip_dots), pattern_(folder) {
  if (!results_) {
    own_results_ = std::make_unique<Results>();
    results_ = own_results_.get();
  }
  if (append_wild_card)
    pattern_.Append("*");
  pattern_.SetKind(FilePath::kDriveAbsolute);
  Start();
}

FolderIterator::FolderIterator(const FolderIterator& other) {
  CopyFrom(other);
}

FolderIterator& FolderIterator::operator=(const FolderIterator& other) {
  if (this != &other)
    CopyFrom(other);
  return *this;
}

FolderIterator::~FolderIterator() {
  Close();
}

void FolderIterator::CopyFrom(const FolderIterator& other) {
  Close();
  if (other.own_results_) {
    own_results_ = std::make_unique<Results>(*other.own_results_);
    results_ = own_results_.get();
  } else {
    own_results_.reset();
    results_ = other.results_;
  }
  skip_dots_ = other.skip_dots_;
  pattern_ = other.pattern_;
  filter_ = other.filter_;
  last_error_ = other.last_error_;
  if (!IsSearchOpen(other.search_)) {
    index_ = other.index_;
    return;
  }
  // The copy runs its own search up to the same place.
  Start();
  while (IsSearchOpen(search_) && index_ < other.index_)
    Advance();
}

FolderIterator& FolderIterator::operator++() {
  if (IsSearchOpen(search_))
    Advance();
  return *this;
}

void FolderIterator::Start() {
  index_ = 0;
  search_ = win::FindFirstFile(pattern_.GetString().c_str(), &results_->find_data_);
  if (!IsSearchOpen(search_)) {
    search_ = nullptr;
    results_->Clear();
    last_error_ = win::GetLastError();
    return;
  }
  if (Accept()) {
    results_->FillPaths(pattern_);
    last_error_ = 0;
  } else {
    Advance();
  }
}

void FolderIterator::Advance() {
  for (;;) {
    if (!win::FindNextFile(search_, &results_->find_data_)) {
      last_error_ = win::GetLastError();
      Close();
      results_->Clear();
      return;
    }
    ++index_;
    if (Accept())
      break;
  }
  results_->FillPaths(pattern_);
  last_error_ = 0;
}

bool FolderIterator::Accept() {
  char* name = results_->find_data_.cFileName;
  for (std::size_t i = 0; i < sizeof results_->find_data_.cFileName && name[i]; ++i) {
    if (std::strchr("\\/:*?\"<>|", name[i]))
      name[i] = '_';
  }
  if (skip_dots_ && (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0))
    return false;
  return !filter_ || filter_->Matches(*results_);
}

void FolderIterator::Close() {
  if (IsSearchOpen(search_))
    win::FindClose(search_);
  search_ = nullptr;
}
