// The installed text files that keep items out of a migration: folders and files, registry keys
// and values, and programs that must not be registered. One entry per line: white space around
// it is dropped, at most 263 characters form a line (the rest of a longer line is read as the next
// line), and there are no comments, quotes or escapes.
#ifndef ENGINE_FILES_EXCLUSION_LIST_FILE_H_
#define ENGINE_FILES_EXCLUSION_LIST_FILE_H_

#include <string>

#include "engine/storage/exclusion_list.h"
#include "shared/paths/file_path.h"
#include "shared/process/status.h"

class ExecutorThread;
class FileCatalog;
class FileList;
class ValueCatalog;
class ValueList;

class ExclusionListFile {
 public:
  // The longest line read at once, its terminator included.
  static constexpr std::size_t kLineBufferSize = 264;

  // A relative `path` is read from the install folder.
  ExclusionListFile(ExecutorThread* executor, const FilePath& path);
  ExclusionListFile(const ExclusionListFile&) = delete;
  ExclusionListFile& operator=(const ExclusionListFile&) = delete;
  virtual ~ExclusionListFile();

  // Hands every line to ProcessLine until the file ends or the status is cancelled; false only
  // when the file cannot be opened.
  virtual bool Run(Status& status);
  virtual void ProcessLine(const std::string& line, Status& status) = 0;

 protected:
  ExecutorThread* GetExecutor() const { return executor_; }

 private:
  ExecutorThread* executor_;
  FilePath path_;
};

// What the file and registry lists share: the executor's catalog of their kind, its source list
// (none for a catalog that lists nothing) and that list's exclusion texts.
template <class CatalogT, class ListT>
class CatalogExclusionListFile : public ExclusionListFile {
 public:
  ~CatalogExclusionListFile() override;

  // The base run, then the texts read go back to the catalog's list, sorted.
  bool Run(Status& status) override;

 protected:
  CatalogExclusionListFile(ExecutorThread* executor,
                           const FilePath& path,
                           const ShareableReferenceCounterPtr<CatalogT>& catalog);

  // The container at `path`, else the item, is marked excluded with everything below it; a path
  // the catalog does not hold changes nothing.
  void ExcludeInCatalog(const Path& path);

  ShareableReferenceCounterPtr<CatalogT> catalog_;
  ListT* list_ = nullptr;
  ExclusionListPtr exclusions_;
};

// Folders and files, with the macros %windir% and %sysdir% (the source machine's folders on the
// destination side). In a catalog that lists the live machine the texts mark entries as they are
// listed; in any other catalog the named entry and its subtree are marked at once.
class FileExclusionListFile : public CatalogExclusionListFile<FileCatalog, FileList> {
 public:
  FileExclusionListFile(ExecutorThread* executor, const FilePath& path);

  // A line naming a drive or name alone is ignored.
  void ProcessLine(const std::string& line, Status& status) override;
  // The trimmed line with its known macros replaced, lower-cased.
  FilePath ExpandLine(const std::string& line);

 private:
  // The macro's folder without a trailing backslash; empty for an unknown name.
  std::string GetMacroValue(const std::string& lower_name);
};

// Registry keys and values. A listed catalog gets an excluded entry for every line at once (its
// list's exclusion texts mark what is listed later); any other catalog marks what it holds.
class RegistryExclusionListfile : public CatalogExclusionListFile<ValueCatalog, ValueList> {
 public:
  RegistryExclusionListfile(ExecutorThread* executor, const FilePath& path);

  void ProcessLine(const std::string& line, Status& status) override;
};

// Bare file names (lower-cased) of programs the registration command leaves unregistered.
class NonRegisterFilesExclusionList : public ExclusionListFile {
 public:
  NonRegisterFilesExclusionList(ExecutorThread* executor, const FilePath& path);

  void ProcessLine(const std::string& line, Status& status) override;
};

#endif  // ENGINE_FILES_EXCLUSION_LIST_FILE_H_
