// The INI side of every store, apply, query and change command. An INI value path names a file
// (a bare name lies in the Windows folder), a section and a key; storing records a key, a section
// or a whole file in the value catalog with each key's text, applying writes them back in place
// or into another file, section and key, and the queries answer from the file or the catalog.
#ifndef ENGINE_EXECUTOR_INI_STORER_H_
#define ENGINE_EXECUTOR_INI_STORER_H_

#include <map>
#include <memory>
#include <string>

#include "engine/storage/kyv_catalog.h"
#include "engine/storage/storer.h"
#include "shared/paths/file_path.h"
#include "shared/paths/ini_path.h"
#include "shared/process/status.h"

struct IniEnumeration;

class IniStorer : public Storer {
 public:
  explicit IniStorer(Storage& storage);
  ~IniStorer() override;

  // Each returns true when the work succeeded and the status is not cancelled; a null status is
  // replaced by a new 0..100 one. An empty key name means the path's own key, or, when the path
  // names none, its whole section or file.
  bool Store(const StatusPtr& status,
             const IniPath& path,
             const std::string& key_name,
             bool mapped,
             const std::string& delimiters);
  // Writes the stored key, section or file back where it came from (once, until the applied
  // mark is cleared) or, with a destination, into that file and section under the new key name
  // when one is given. A target folder that does not exist fails.
  bool Apply(const StatusPtr& status,
             const IniPath& path,
             const std::string& key_name,
             const IniPath& destination,
             const std::string& new_key_name,
             bool mapped,
             const std::string& delimiters,
             bool short_path);

  // Live: the key is in its section, the section has a key, the file has a section. From the
  // catalog (not on the source side): the entry is there.
  bool Exists(bool from_catalog, const IniPath& path, const std::string& key_name);
  std::string RetrieveValue(const StatusPtr& status,
                            const IniPath& path,
                            const std::string& key_name,
                            bool from_catalog);
  // The key of the path's last component as section; false when the file's folder is missing.
  bool SetValue(const IniPath& path, const std::string& key_name, const std::string& text);
  // A key, a section, or every section of a file (which answers false).
  bool Delete(const IniPath& path, const std::string& key_name);

  // Named enumerations of a file's sections (`values` false) or a section's keys, one name per
  // request, a backslash in a name written [092]. The first request decides which; after the
  // last name the enumeration ends and frees its name.
  bool BeginEnum(const std::string& name, const IniPath& path, bool from_catalog);
  bool Enum(const std::string& name, std::string& item_name, bool values);
  void EndAllEnumerations();

  // A bare or relative file lies in the Windows folder ("win.ini" when no name is given).
  FilePath ResolveFile(const FilePath& file, bool source_side) const;

 private:
  // Where the file of a path is looked for; see Prepare.
  enum class Side { kLive, kCatalog, kSource };

  // Splits the path into the current file, section and key (a given key name replacing the
  // path's), the file resolved (and mapped when asked). On the source side a path naming a whole
  // file gets that file's catalog entry; false when none results.
  bool Prepare(const IniPath& path, const std::string& key_name, bool map_file, Side side);
  // The current file and section as a path: the container of the section's key entries.
  IniPath SectionPath() const;
  KYVConstIteratorPtr FindCurrentEntry() const;

  bool StoreKey(const StatusPtr& status);
  bool StoreSection(const StatusPtr& status);
  bool StoreFile(const StatusPtr& status);
  bool ApplyEntry(const StatusPtr& status, const KYVConstIteratorPtr& entry);
  bool ApplyKey(const StatusPtr& status, const KYVConstIteratorPtr& entry);
  bool ApplyChildren(const StatusPtr& status, const KYVConstIteratorPtr& entry);

  bool whole_level_ = false;
  bool whole_file_ = false;
  bool mapped_ = false;
  bool short_path_ = false;
  std::string delimiters_;
  IniPath path_;
  FilePath file_;
  std::string section_;
  std::string key_;
  FilePath target_file_;
  IniPath destination_;
  std::string new_key_;
  bool moving_ = false;
  std::map<std::string, std::unique_ptr<IniEnumeration>> enumerations_;
};

#endif  // ENGINE_EXECUTOR_INI_STORER_H_
