// The file side of every store and apply command. Storing finds the files and folders a command
// names on the machine (one file, a folder, or a wild-card set), enters them into the storage's
// file catalog and writes their data; applying walks the catalog entries a command names, decides
// for each whether it may be written over what is there, writes it through the file record and
// marks it applied. Folders go with everything below them. The same storer answers the existence
// tests, deletions and named enumerations of the file commands and of undo.
#ifndef ENGINE_FILES_FILE_STORER_H_
#define ENGINE_FILES_FILE_STORER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/files/linked_shell_folders.h"
#include "engine/storage/kyv_catalog.h"
#include "engine/storage/storer.h"
#include "shared/paths/file_path.h"
#include "shared/paths/folder_iterator.h"
#include "shared/process/status.h"

class DatabaseAccessClient;
class ExecutorThread;
class FileCatalog;
class FileKYV;
class FileRecord;
class QuorFileRegisterMap;

class FileStorer : public Storer {
 public:
  // What a name stands for.
  enum Kind { kFileKind = 0, kFolderKind = 1, kEitherKind = 2 };
  // Overwrite levels of an apply; any other value behaves as kNewer, except kOptionLevel, which
  // reads the option "File overwrite level".
  enum OverwriteLevel { kNever = 0, kNewer = 1, kAlways = 2, kOptionLevel = 4 };

  // Accepts found items of a kind (kFileKind, kFolderKind, anything else both) and, when checking
  // attributes, leaves out hidden and system items as the options "Ignore hidden files?" and
  // "Ignore system files?" say.
  class MustBeFind : public TFind<FolderIterator::Results> {
   public:
    MustBeFind(int kind, bool check_attributes)
        : kind_(kind), check_attributes_(check_attributes) {}
    bool Matches(const FolderIterator::Results& item) const override;

   private:
    int kind_;
    bool check_attributes_;
  };

  explicit FileStorer(Storage& storage);
  ~FileStorer() override;

  // Stores what `name` names on the machine (mapped through the executor's path map when
  // `map_path`). False when the name is not absolute, is a root given as a file, matches nothing,
  // or the status is cancelled.
  bool Store(const StatusPtr& status,
             const std::string& name,
             int kind,
             bool recurse,
             bool check_attributes,
             bool map_path);
  // Applies the catalog entries `name` names, to the path map's destinations or to
  // `destination`: with a wild card in the name a folder each match goes into, else the new full
  // name. False when nothing matched or the status is cancelled.
  bool Apply(const StatusPtr& status,
             const std::string& name,
             int kind,
             bool recurse,
             int overwrite_level,
             const std::string& destination);

  ShareableReferenceCounterPtr<FileCatalog> GetFileCatalog() const;
  FileRecord* GetFileRecord() const;
  // The files the machine registered as servers, filled on first use.
  QuorFileRegisterMap& GetFileRegisterMap(const StatusPtr& status);

  // The storer's path from `name`: "X:" read as "X:\"; a bare root is all its entries (kind
  // becomes kEitherKind; a file kind fails). True for a drive-absolute or UNC path only.
  bool ResolvePath(const std::string& name, int& kind, bool map_path);
  bool SetCatalogPath(const std::string& name, int& kind);
  void SetPath(const std::string& text);
  void PopPath();
  const FilePath& GetPath() const { return path_; }

  // Whether `name` exists as `kind`, in the file catalog or on the machine.
  bool Exists(const std::string& name, bool catalog_side, int kind);
  // How many levels of `path`, from its end, do not exist on the machine.
  int CountMissingLevels(const std::string& path);
  // Whether the catalog holds `name` as a present, excluded entry; never for a wild-card name.
  bool IsExcluded(const std::string& name);
  // Deletes what `name` names (a folder with its contents; only an empty one when
  // `only_empty_folders`), then, for `levels` above 1, the emptied parents up to levels - 1.
  bool Delete(const std::string& name, int kind, bool only_empty_folders, int levels);
  // Deletes the item found last, a folder with its contents.
  bool DeleteCurrentItem();

  // Named walks over a folder's entries, one name per request. A handle is refused while in use.
  bool BeginEnumeration(const std::string& handle, const std::string& path, bool catalog_side);
  // The next name of `kind` (fixed by the first request; another kind gives false). At the end
  // the handle is free again and the name empty.
  bool NextEnumeration(const std::string& handle, std::string& name, int kind);
  void EndAllEnumerations();

 private:
  // Schedules the registration of an applied file that is a registered server.
  void RegisterAppliedFile(const StatusPtr& status, const FilePath& destination);

  // A named enumeration: the folder or pattern, where it walks (the catalog or the machine), how
  // far it got and what it returns.
  struct EnumerationState {
    enum Mode { kNotStarted = 0, kSearching = 1, kWalkingCatalog = 2 };

    std::string path;
    bool catalog_side = false;
    Mode mode = kNotStarted;
    int kind = kEitherKind;
    std::unique_ptr<FolderIterator> search;
    KYVConstIteratorPtr cursor;
  };

  // Takes `text` as the storer's path; true when it is a bare root, which stands for all its
  // entries.
  bool TakePath(const std::string& text);
  // Stores the current item and, for a folder with `recurse_`, what it holds. A folder met
  // below the walk's beginning that is a link off its drive or back into the walk is stored
  // without its inside, as Windows treats a junction (LinkedShellFolders).
  bool StoreItem(const StatusPtr& status, bool walk_root = true);
  // The logged-on user's linked shell folders, read at the first walk that needs them.
  const LinkedShellFolders& LinkedFolders();
  void ExcludeStorageFile();
  void MarkRegisteredFile(KYV& entry, const FilePath& path, const StatusPtr& status);
  bool ApplyItem(const StatusPtr& status, const KYVConstIteratorPtr& entry);
  // Writes the entry to `destination`; a value when the item ends there with that result.
  std::optional<bool> WriteItem(const StatusPtr& status,
                                const KYVConstIteratorPtr& entry,
                                const FileKYV& record,
                                const FilePath& destination);
  // True when the entry may be written over what `destination` holds.
  bool CheckOverwrite(Status& status,
                      const KYVConstIteratorPtr& entry,
                      const FileKYV& record,
                      const FilePath& destination);
  // Puts the entry into the truncated-files folder in place of a destination too long to write.
  bool ApplyTooLong(Status& status,
                    const KYVConstIteratorPtr& entry,
                    const FileKYV& record,
                    const FilePath& destination);
  // The catalog cursor on the first child of the path's folder that the kind and the path's last
  // component accept; null when the folder has no entry.
  KYVConstIteratorPtr FindInFolder(const FilePath& path, int kind);
  FilePath MapToDestination(const FilePath& path);
  // The first name of a new enumeration; false when nothing is there.
  bool StartEnumeration(EnumerationState& state, std::string& name, int kind);

  std::int32_t overwrite_level_ = kNewer;
  bool recurse_ = true;
  bool check_attributes_ = false;
  bool storage_file_excluded_ = false;
  FilePath path_;
  std::unique_ptr<LinkedShellFolders> linked_folders_;
  FilePath destination_;
  std::map<std::string, std::unique_ptr<EnumerationState>> enumerations_;
  FolderIterator::Results current_item_;
  std::unique_ptr<QuorFileRegisterMap> register_map_;
  std::unique_ptr<DatabaseAccessClient> database_access_;
};

#endif  // ENGINE_FILES_FILE_STORER_H_
