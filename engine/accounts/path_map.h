// The path mappings of one machine side by id, chained to a map consulted after it. Merges
// incoming mappings by rules per kind, rewrites the drive paths inside texts and travels as the
// "PthM" archive record. The maps that fill, resolve and apply mappings derive from it.
//
// Maps live in counted pointers (PathMapPtr): iterators hold one on the map they walk. A map and
// its mappings take no locks and must be used from one thread at a time.
#ifndef ENGINE_ACCOUNTS_PATH_MAP_H_
#define ENGINE_ACCOUNTS_PATH_MAP_H_

#include <cstdint>
#include <map>
#include <string>

#include "engine/accounts/path_mapping.h"
#include "platform/win/types.h"
#include "shared/memory/exclusive_access.h"
#include "shared/memory/reference_counter.h"
#include "shared/process/status.h"

class Log;
class PathMap;
namespace mfc {
class CArchive;
}

using PathMapPtr = ShareableReferenceCounterPtr<PathMap>;

class PathMap : public ReferenceCounter<VirtualExclusiveAccess<FreeAccess>> {
 public:
  using Mappings = std::map<std::int32_t, PathMappingPtr>;

  // A position among the mappings of a map and, with follow-chain, of the maps chained to it.
  class Iterator {
   public:
    // Invalid.
    Iterator() = default;
    // At the end of `map`, with follow-chain, goes on to the first mapping down the chain.
    Iterator(const PathMapPtr& map, Mappings::iterator node, bool follow_chain);

    bool IsValid() const;
    // Null when invalid.
    PathMappingPtr GetMapping() const;
    // The map that holds the current mapping.
    const PathMapPtr& GetMap() const { return map_; }
    Mappings::iterator GetNode() const { return node_; }
    Iterator& operator++();
    bool operator==(const Iterator& other) const;

   private:
    void SkipEmptyMaps();

    PathMapPtr map_;
    Mappings::iterator node_;
    bool follow_chain_ = false;
  };

  // Restores the map's chain at the end of a scope, after chaining `chained` (or none) behind it.
  class ChainGuard {
   public:
    ChainGuard(const PathMapPtr& map, const PathMapPtr& chained);
    ChainGuard(const ChainGuard&) = delete;
    ChainGuard& operator=(const ChainGuard&) = delete;
    ~ChainGuard();

   private:
    PathMapPtr map_;
    PathMapPtr previous_;
  };

  // The most maps a "PthM" record may hold, the map itself included.
  static constexpr int kMostChainDepth = 8;

  explicit PathMap(Log* log = nullptr);
  PathMap(const PathMap&) = delete;
  PathMap& operator=(const PathMap&) = delete;

  // A new empty map of the same class, with the same logs (the base: a plain map without a log).
  virtual PathMapPtr CreateEmpty() const;
  // Filling and resolving belong to the machine maps; the base does nothing and answers false.
  virtual bool InitializeMachineFolders(const StatusPtr& status);
  virtual bool Initialize(const StatusPtr& status);
  virtual bool InitializeMachineDrives(const StatusPtr& status);
  virtual bool InitializeUserDrives(const StatusPtr& status, win::HKEY user_root);
  virtual bool InitializeUserFolders(const StatusPtr& status, win::HKEY user_root);
  // Merges the mapping into an existing one, or stores it; an iterator on the mapping kept
  // (invalid when nothing was stored).
  virtual Iterator Add(const PathMappingPtr& mapping);
  // Where `path` lands; the base maps nothing and answers an empty path.
  virtual FilePath MapPath(const FilePath& path,
                           bool check_and_shorten,
                           bool use_reverse_list,
                           bool expand_variables);
  virtual void SetScriptContext(const FilePath& script_path);
  // The "PthM" record. Reading hands each mapping to Add, so it merges into what the map holds;
  // a wrong tag or version, or more than kMostChainDepth maps, throws CArchiveException
  // badSchema.
  virtual void Serialize(mfc::CArchive& archive);
  // Whether `path` falls under the mapping; the base answers false.
  virtual bool Matches(const FilePath& path, const PathMappingPtr& mapping);
  virtual ~PathMap() = default;

  Iterator Begin(bool follow_chain);
  // Every own mapping but those of kind 1 is complete: the applications' paths are known here.
  bool HasValidApplicationPaths();
  // The mapping with that id here, else down the chain; never for id 0.
  Iterator Find(std::int32_t id);
  // The first mapping of `kind`, chain included, of that script whose name (without regard to
  // case) or, with an empty name, whose source path matches.
  Iterator FindMapping(const FilePath& script_path,
                       const std::string& name,
                       const FilePath& source_path,
                       std::int32_t kind);
  // The first mapping, chain included, whose source (or destination) is `path`.
  Iterator FindByPath(const FilePath& path, bool by_source);
  Iterator FindByPathAndKind(const FilePath& path, std::int32_t kind, bool by_source);
  // The first mapping, chain included, whose filter is `filter` or has its description.
  Iterator FindByFilter(const FileTreeFilterPtr& filter);
  // Removes the mapping from the map that holds it; the iterator moves to the next one.
  void Remove(Iterator& position);
  void Clear(bool with_chain);
  // Takes the other map's mappings, chain included, through Add. With `drop_incomplete`,
  // drives this map does not have are skipped and what stays incomplete is removed again.
  void MergeFrom(PathMap& other, bool drop_incomplete);
  // Every mapping but the drives, chain included, is complete.
  bool AllComplete();

  const PathMapPtr& GetChained() const { return chained_; }
  void SetChained(const PathMapPtr& chained) { chained_ = chained; }
  PathMapPtr CreateChained();
  bool ContainsInChain(const PathMap* map) const;
  bool IsEmpty(bool with_chain) const;
  int GetCount(bool with_chain) const;
  std::int32_t GetNextId() const { return next_id_; }
  void SetNextId(std::int32_t id) { next_id_ = id; }
  Log* GetLog() const { return log_; }
  void SetLog(Log* log) { log_ = log; }

  // The log, the id counter and deep copies of the other's mappings and chain.
  void Assign(const PathMap& other);

  // "PathMap::<verb> path mapping:" and the mapping's dump, when the map has a log.
  void LogMapping(const std::string& verb, const PathMapping& mapping) const;

  // Every drive path in `text` replaced by MapPath's answer. Unquoted paths end at a terminator
  // (the extra delimiters, tab, CR, LF and / * ? " < > |). With `short_form` the mapped paths
  // take 8.3 names and lose their quotes; without, an unquoted path whose mapping now holds an
  // extra delimiter is put in quotes.
  std::string MapPathsInText(const std::string& text,
                             const std::string& extra_delimiters,
                             bool short_form);

 protected:
  // Both levels in four status steps: this map's drives and folders, then the drives and
  // folders of the logged-on user in `user` (none: that level is empty).
  bool InitializeLevels(const StatusPtr& status, const PathMapPtr& user);
  // Stores the mapping under its id (numbering it first when needed).
  Iterator Insert(const PathMappingPtr& mapping);
  // Changes the matching existing mapping by the rules of the incoming one's kind.
  Iterator Merge(const PathMappingPtr& mapping);
  Mappings& GetMappings() { return mappings_; }

 private:
  PathMapPtr Self() { return PathMapPtr(this); }
  template <class Test>
  Iterator FindFirst(Test test);
  void Write(mfc::CArchive& archive);
  void Read(mfc::CArchive& archive, int depth);

  Log* log_;
  PathMapPtr chained_;
  std::int32_t next_id_ = PathMapping::kFirstAssignedId;
  Mappings mappings_;
};

#endif  // ENGINE_ACCOUNTS_PATH_MAP_H_
