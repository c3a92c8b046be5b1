// Walks the entries of one folder that a search pattern and an optional predicate accept.
#ifndef SHARED_PATHS_FOLDER_ITERATOR_H_
#define SHARED_PATHS_FOLDER_ITERATOR_H_

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win/find_file.h"
#include "shared/errors/system_error.h"
#include "shared/memory/find.h"
#include "shared/paths/file_path.h"

namespace Talvora {
class SystemFileTime;
}

class FolderIterator {
 public:
  // One entry: its find data, its full path and the folder that holds it.
  class Results {
   public:
    Results() : find_data_{} {}
    // The folder and full path derived from the searched pattern; the name taken as recorded.
    Results(const FilePath& pattern, const win::WIN32_FIND_DATAA& find_data);

    std::string GetFileName() const;
    FilePath GetFilePath() const { return full_path_; }
    const FilePath& GetFolder() const { return folder_; }
    std::uint64_t GetFileSize() const;
    Talvora::SystemFileTime GetFileTimes() const;
    const win::WIN32_FIND_DATAA& GetFindData() const { return find_data_; }
    bool IsValid() const { return !full_path_.IsEmpty(); }

   private:
    friend class FolderIterator;
    void Clear();
    void FillPaths(const FilePath& pattern);

    win::WIN32_FIND_DATAA find_data_;
    FilePath full_path_;
    FilePath folder_;
  };
  using Filter = ReferenceCounterPtr<TFind<Results>>;

  // Searches `folder` (with "*" appended when asked), made drive-absolute. Fills `results` when
  // given, else results of its own.
  FolderIterator(const FilePath& folder,
                 bool append_wild_card = true,
                 Results* results = nullptr,
                 bool skip_dots = true,
                 Filter filter = Filter());
  FolderIterator(const FolderIterator& other);
  FolderIterator& operator=(const FolderIterator& other);
  ~FolderIterator();

  bool IsValid() const { return results_ && results_->IsValid(); }
  FolderIterator& operator++();
  const Results& operator*() const { return *results_; }
  const Results* operator->() const { return results_; }
  // ERROR_NO_MORE_FILES after a normal end; 0 while the walk runs.
  const SystemError& GetLastError() const { return last_error_; }
  const FilePath& GetPattern() const { return pattern_; }

 private:
  void Start();
  void Advance();
  bool Accept();
  void Close();
  void CopyFrom(const FolderIterator& other);

  Results* results_ = nullptr;
  std::unique_ptr<Results> own_results_;
  win::HANDLE search_ = nullptr;
  Filter filter_;
  int index_ = 0;
  bool skip_dots_ = true;
  SystemError last_error_;
  FilePath pattern_;
};

#endif  // SHARED_PATHS_FOLDER_ITERATOR_H_
