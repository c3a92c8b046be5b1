// The files a machine has registered as COM servers: for every class identifier under
// HKLM\SOFTWARE\CLASSES\CLSID, the file its "LocalServer32" or "InprocServer32" key names, kept
// under the file's canonical path (long names, absolute, upper-cased) with the class identifier.
// A file stored or applied is looked up here to know whether it must be registered again.
#ifndef ENGINE_FILES_FILE_REGISTER_MAP_H_
#define ENGINE_FILES_FILE_REGISTER_MAP_H_

#include <cstddef>
#include <map>
#include <string>

class DatabaseAccessClient;
class DatabaseRegistryKey;
namespace mfc {
class CArchive;
}

class FileRegisterMap {
 public:
  // Keys in byte order.
  using Entries = std::map<std::string, std::string>;
  using Position = Entries::const_iterator;

  FileRegisterMap();
  FileRegisterMap(const FileRegisterMap&) = delete;
  FileRegisterMap& operator=(const FileRegisterMap&) = delete;
  virtual ~FileRegisterMap();

  // Reads the servers of the registry, through the database-access server when a client is
  // given, else the registry of this machine. A map that holds entries is left as it is. Only
  // non-empty REG_SZ values count; a file named by two classes keeps the first.
  virtual void Fill(DatabaseAccessClient* client);

  // The entry of a file that is a registered server (by its path, else, for a path with a folder,
  // by its bare name), or End(). Only names ending in .ocx, .dll, .exe, .cpl or .ax are looked up.
  Position Find(const std::string& path, DatabaseAccessClient* client) const;
  Position End() const { return entries_.end(); }
  const Entries& GetEntries() const { return entries_; }
  bool IsEmpty() const { return entries_.empty(); }

  // The canonical form of a path with a folder: resolved by the database-access server, or with
  // the long names found on disk and made absolute; then upper-cased. A bare name is only
  // upper-cased.
  static std::string MakeKey(const std::string& path, DatabaseAccessClient* client);
  static bool IsServerFileName(const std::string& name);

 protected:
  // The first entry of a key stays.
  void Insert(const std::string& key, const std::string& clsid);
  void Clear() { entries_.clear(); }

 private:
  void ReadServerValue(const DatabaseRegistryKey& classes,
                       const std::string& clsid,
                       const char* server,
                       DatabaseAccessClient* client);

  Entries entries_;
};

// The map as the system keeps it, with its archived form: the entry count, then each key and
// class identifier in key order.
class QuorFileRegisterMap : public FileRegisterMap {
 public:
  // Writing fills an empty map from this machine's registry first. Reading replaces the entries
  // pair by pair; an archive that ends early throws, the pairs read before staying.
  void Serialize(mfc::CArchive& archive);
};

#endif  // ENGINE_FILES_FILE_REGISTER_MAP_H_
