// The engine's side of a shortcut map: a counted wrapper around a map object of the shortcut map
// server, its searches and iteration (which may reach into the map's child map), filling it from
// the special folders, and its "ScMp" archive record, the form a map takes in a KYV file and
// between two engines.
//
// Maps live in counted pointers (ShortcutMapPtr): iterators hold one on the map they walk. The
// wrappers take no locks; a map is used by one thread at a time.
#ifndef ENGINE_SETTINGS_SHORTCUT_MAP_H_
#define ENGINE_SETTINGS_SHORTCUT_MAP_H_

#include <cstdint>
#include <string>

#include "engine/settings/shortcut_mapping.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "shared/memory/exclusive_access.h"
#include "shared/memory/reference_counter.h"
#include "shared/process/status.h"

class FilePath;
class ShortcutMap;
struct IShortcutMap;
struct IShortcutMapIterator;
namespace mfc {
class CArchive;
}

using ShortcutMapPtr = ShareableReferenceCounterPtr<ShortcutMap>;

class ShortcutMap : public ReferenceCounter<VirtualExclusiveAccess<FreeAccess>> {
 public:
  class Iterator;

  // The most maps a "ScMp" record may nest, the map itself included, and the most mappings of
  // one map: a damaged or hostile record is refused rather than followed.
  static constexpr int kMostMapDepth = 8;
  static constexpr win::DWORD kMostMappings = 100000;

  // With `create`, a new map object (ComException code 1 when it cannot be made).
  explicit ShortcutMap(bool create);
  explicit ShortcutMap(IShortcutMap* map);
  ShortcutMap(const ShortcutMap& other);
  ShortcutMap& operator=(const ShortcutMap&) = delete;
  ~ShortcutMap() override;

  void Create();
  win::ComPtr<IShortcutMap> GetInterface() const;
  void SetInterface(IShortcutMap* map);
  bool HasInterface() const { return static_cast<bool>(map_); }

  // 0 and true without a map object.
  std::int32_t NumMappings(bool include_children) const;
  bool IsEmpty(bool include_children) const { return NumMappings(include_children) == 0; }

  // Null removes the child.
  virtual void SetChildMap(const ShortcutMapPtr& child);
  // Null when the map has no child.
  ShortcutMapPtr GetChildMap() const;
  bool HasChildMap() const;
  ShortcutMapPtr CreateChildMap();
  // A new map with its own object, of the same class.
  virtual ShortcutMapPtr CreateCompatibleMap() const;

  // Fill the map from the special folders: all users' with the current user's in a child map,
  // or one user's (by registry root; empty is the current user). Progress goes into `status`
  // (a new one when none). False when the server fails; never throws.
  virtual bool InitializeDefaults(const StatusPtr& status);
  virtual bool InitializeSpecialFolderDefaults(const StatusPtr& status,
                                               const std::string& user_root);

  // Appends the mapping; the iterator stands on the first mapping, child map included.
  virtual Iterator Enter(const ShortcutMapping& mapping);
  void Remove(const Iterator& position);
  void Clear(bool include_children);
  // Adds the script to every mapping of the executable (child map included).
  virtual bool AssociateScript(const FilePath& script_path, const FilePath& executable_path);
  bool GetCheckNetworkPaths() const;
  void SetCheckNetworkPaths(bool check);

  Iterator GetIterator(bool include_children);

  // Searches from the start (child map included) or from a position; the iterator stands on the
  // match, or at the end when there is none.
  Iterator FindExecutableName(const std::string& name);
  Iterator FindExecutableName(const std::string& name, const Iterator& from);
  Iterator FindExecutablePath(const FilePath& path);
  Iterator FindExecutablePath(const FilePath& path, const Iterator& from);
  Iterator FindScriptPath(const FilePath& path);
  Iterator FindScriptPath(const FilePath& path, const Iterator& from);
  Iterator FindShortcutPath(const FilePath& path);
  Iterator FindShortcutPath(const FilePath& path, const Iterator& from);
  Iterator FindMSITargetPath(const std::string& path);
  Iterator FindMSITargetPath(const std::string& path, const Iterator& from);

  // Writes "ScMp" with the own mappings and the child map. Reading appends to what the map
  // holds (making a map object when there is none) and reads a stored child into the child map.
  virtual void Serialize(mfc::CArchive& archive);

 protected:
  ShortcutMapPtr Self() { return ShortcutMapPtr(this); }

 private:
  using Search = win::HRESULT (IShortcutMap::*)(win::BSTR, IShortcutMapIterator**);
  Iterator Find(Search search, const std::string& text, const Iterator& from);
  void Write(mfc::CArchive& archive);
  void Read(mfc::CArchive& archive, int depth);

  win::ComPtr<IShortcutMap> map_;
};

// A position in a map; the current mapping is read once per position.
class ShortcutMap::Iterator {
 public:
  // No map and no current mapping; with `create`, a new iterator object.
  explicit Iterator(bool create = false);
  // On the first mapping of the map.
  Iterator(const ShortcutMapPtr& map, bool include_children);
  // A position a search handed back, with the map it stands in.
  explicit Iterator(IShortcutMapIterator* iterator);
  Iterator(const Iterator& other);
  Iterator& operator=(const Iterator& other);
  ~Iterator();

  void Create();
  bool IsValid() const;
  // Moves on; at the end the current mapping is empty. Throws when the server fails.
  Iterator& operator++();

  const ShortcutMapping& GetMapping() const { return mapping_; }
  const ShortcutMapPtr& GetMap() const { return map_; }
  win::ComPtr<IShortcutMapIterator> GetInterface() const;
  void SetInterface(IShortcutMapIterator* iterator);

 private:
  void ReadMap();
  void ReadElement();

  ShortcutMapPtr map_;
  win::ComPtr<IShortcutMapIterator> iterator_;
  ShortcutMapping mapping_;
};

// Makes `child` the map's child for the scope's life, then puts the previous child back.
class ShortcutMapChildScope {
 public:
  ShortcutMapChildScope(const ShortcutMapPtr& map, const ShortcutMapPtr& child);
  ShortcutMapChildScope(const ShortcutMapChildScope&) = delete;
  ShortcutMapChildScope& operator=(const ShortcutMapChildScope&) = delete;
  ~ShortcutMapChildScope();

 private:
  ShortcutMapPtr map_;
  ShortcutMapPtr previous_;
  ShortcutMapPtr child_;
};

#endif  // ENGINE_SETTINGS_SHORTCUT_MAP_H_
