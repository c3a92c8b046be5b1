// The full paths the engine gives new KYV files, logs, templates and undo files when it is given
// no full path: a default base name holding variables (machine name, date, time), a default
// folder by the kind of file, and the file type's extension. One instance per process; the base
// names come from the engine's string table on first use.
#ifndef SHARED_FILES_DEFAULT_FILE_NAMES_H_
#define SHARED_FILES_DEFAULT_FILE_NAMES_H_

#include <mutex>
#include <string>

class DefaultFileNames {
 public:
  // Where a relative name is put.
  enum FolderKind {
    kInstallFolder = 0,
    kLogFolder = 1,
    // The log folder, but never an install folder on a network volume.
    kLocalLogFolder = 2,
    kPersonalFolder = 3,
    kUndoFolder = 4,
  };

  static DefaultFileNames& GetInstance();

  DefaultFileNames(const DefaultFileNames&) = delete;
  DefaultFileNames& operator=(const DefaultFileNames&) = delete;

  // An empty `path` gives the base name; a relative one goes into the folder of `folder_kind`, a
  // rooted or drive-relative one is made absolute; a last component without extension gets
  // `extension`. With `translate`, variables of the result are replaced by their values.
  std::string MakePath(const std::string& path,
                       const std::string& base_name,
                       const std::string& extension,
                       int folder_kind,
                       bool translate);
  std::string MakeKYVFilePath(const std::string& path, bool translate, bool self_extracting);
  std::string MakeLogFilePath(const std::string& path, bool translate);
  std::string MakeTemplateFilePath(const std::string& path, bool translate);
  std::string MakeUndoFilePath(const std::string& path, bool translate, bool self_extracting);

  // The absolute folder of a FolderKind.
  std::string GetDefaultFolder(int folder_kind);
  // "Logs" in the install folder when a file can be made there, else in the documents folder;
  // with `remote_rule` an install folder on a network volume counts as one that cannot.
  std::string GetLogFolder(bool remote_rule);
  std::string GetPersonalFolder();

  // Only the file name when `path` lies directly in the log (documents) folder, else `path`.
  std::string ShortenLogPath(const std::string& path);
  std::string ShortenPersonalPath(const std::string& path);

  std::string GetKYVFileBaseName();
  std::string GetLogBaseName();
  std::string GetTemplateBaseName();
  std::string GetUndoBaseName();
  void SetKYVFileBaseName(const std::string& name);
  void SetLogBaseName(const std::string& name);
  void SetTemplateBaseName(const std::string& name);
  void SetUndoBaseName(const std::string& name);

 private:
  DefaultFileNames() = default;

  std::string GetBaseName(std::string& name, unsigned id, const char* fallback);
  void SetBaseName(std::string& name, const std::string& value);

  std::mutex mutex_;
  std::string kyv_file_base_name_;
  std::string log_base_name_;
  std::string template_base_name_;
  std::string undo_base_name_;
};

#endif  // SHARED_FILES_DEFAULT_FILE_NAMES_H_
