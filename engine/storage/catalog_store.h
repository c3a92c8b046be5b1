// The node store under every catalog: an index file of 16-byte nodes (parent, next, data offset,
// first child) and runs of sibling items, and a data file of the entries' archived forms. A run
// header has data -1 and the item count in its last word, followed by 8-byte items (data offset,
// first child). Every chain it follows is bounded by the number of nodes, and a saved catalog is
// validated when it is opened, so corrupt links can neither loop nor point outside the files.
#ifndef ENGINE_STORAGE_CATALOG_STORE_H_
#define ENGINE_STORAGE_CATALOG_STORE_H_

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/storage/catalog_saved_form.h"
#include "engine/storage/catalog_validation.h"
#include "engine/storage/kyv.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"
#include "shared/memory/exclusive_access.h"

// A place in the catalog: a node, and for an item of a run, its number.
struct CatalogPosition {
  std::int32_t index = -1;
  std::int32_t item = 0;

  bool IsValid() const { return index >= 0; }
  bool operator==(const CatalogPosition&) const = default;
};

// What a position holds once read.
struct CatalogSlot {
  std::int32_t parent = -1;
  std::int32_t data = -1;
  std::int32_t first_child = -1;
  CatalogPosition next;  // the following sibling, invalid at the end of the chain
};

template <class EntryT, class PathT>
class TCatalog {
 public:
  static constexpr std::uint32_t kGrowBytes = 0x10000;
  static constexpr int kArchiveBuffer = 128;
  static constexpr std::int32_t kNodeSize = 16;
  static constexpr std::int32_t kItemSize = 8;

  TCatalog() : index_(kGrowBytes), data_(kGrowBytes) {}
  TCatalog(const TCatalog&) = delete;
  TCatalog& operator=(const TCatalog&) = delete;

  ExclusiveAccess& GetLock() const { return lock_; }
  mfc::CMemFile& GetIndexFile() { return index_; }
  mfc::CMemFile& GetDataFile() { return data_; }

  bool HasRoot() const { return root_.IsValid(); }
  CatalogPosition GetRoot() const { return root_; }

  // No chain in a sound catalog is longer than the number of nodes and items.
  std::int64_t MaxSteps() const {
    return static_cast<std::int64_t>(index_.GetLength() / kItemSize) + 1;
  }

  // ---- reading

  // The position's fields; empty runs are stepped over. False past the end or for a position
  // that does not lie inside the index file.
  bool ReadSlot(CatalogPosition& position, CatalogSlot& slot) const {
    AutoExclusiveAccess guard(lock_);
    for (std::int64_t steps = 0; position.IsValid() && steps < MaxSteps(); ++steps) {
      std::int32_t node[4];
      if (!ReadWords(position.index, node, 4))
        break;
      slot.parent = node[0];
      if (node[2] != -1) {
        if (position.item != 0)
          break;
        slot.data = node[2];
        slot.first_child = node[3];
        slot.next = CatalogPosition{node[1], 0};
        return true;
      }
      std::int32_t count = node[3];
      if (count <= 0 && position.item == 0) {
        position = CatalogPosition{node[1], 0};
        continue;
      }
      if (position.item < 0 || position.item >= count)
        break;
      std::int32_t item[2];
      if (!ReadWords(ItemOffset(position), item, 2))
        break;
      slot.data = item[0];
      slot.first_child = item[1];
      slot.next = position.item + 1 < count ? CatalogPosition{position.index, position.item + 1}
                                            : CatalogPosition{node[1], 0};
      return true;
    }
    position = CatalogPosition{};
    return false;
  }

  bool ReadEntry(std::int32_t data_offset, EntryT& entry) const {
    AutoExclusiveAccess guard(lock_);
    if (data_offset < 0 || static_cast<std::uint64_t>(data_offset) >= data_.GetLength())
      return false;
    try {
      data_.Seek(data_offset, mfc::CFile::begin);
      mfc::CArchive archive(&data_, mfc::CArchive::load | mfc::CArchive::bNoFlushOnDelete,
                            kArchiveBuffer, load_buffer_);
      entry.Serialize(archive);
      return true;
    } catch (const mfc::CArchiveException&) {
      return false;
    }
  }

  // The flag word and name at the start of an entry's archived form, without the rest.
  bool ReadKey(std::int32_t data_offset, std::uint32_t& flags, std::string& name) const {
    AutoExclusiveAccess guard(lock_);
    if (data_offset < 0 || static_cast<std::uint64_t>(data_offset) >= data_.GetLength())
      return false;
    try {
      data_.Seek(data_offset, mfc::CFile::begin);
      mfc::CArchive archive(&data_, mfc::CArchive::load | mfc::CArchive::bNoFlushOnDelete,
                            kArchiveBuffer, load_buffer_);
      win::DWORD word = 0;
      archive >> word >> name;
      flags = word;
      return true;
    } catch (const mfc::CArchiveException&) {
      return false;
    }
  }

  // The child of `parent` that is the same entry as `key`; invalid when there is none. Found
  // through the index of the parent's chain of children, which grows as the chain does; the
  // entry found is read back to confirm it.
  CatalogPosition FindChild(CatalogPosition parent, const EntryT& key) const {
    AutoExclusiveAccess guard(lock_);
    CatalogSlot slot;
    if (!ReadSlot(parent, slot))
      return {};
    if (slot.first_child < 0)
      return {};
    if (ChainIndex* chain = IndexChain(slot.first_child)) {
      const bool key_value = key.GetFlags() & KYV::kValue;
      auto found = chain->names.find(ChildKey(key_value, key.GetName()));
      if (found == chain->names.end())
        return {};
      CatalogSlot item_slot;
      CatalogPosition item = found->second;
      std::string name;
      std::uint32_t flags = 0;
      if (ReadSlot(item, item_slot) && ReadKey(item_slot.data, flags, name) &&
          static_cast<bool>(flags & KYV::kValue) == key_value &&
          KYV::CompareNames(key.GetName(), name) == 0)
        return found->second;
      // An entry changed under the index: look the slow way, and index again later.
      chains_.clear();
    }
    return ScanChildren(slot.first_child, key);
  }

  // FindChild without the index: plain nodes compared one by one, runs searched by halves.
  CatalogPosition ScanChildren(std::int32_t first_child, const EntryT& key) const {
    CatalogSlot slot;
    CatalogPosition position{first_child, 0};
    const bool key_value = key.GetFlags() & KYV::kValue;
    std::string name;
    std::uint32_t flags = 0;
    // Negative: the key sorts before the entry; 0: the same entry.
    auto compare = [&](std::int32_t data, int& order) {
      if (!ReadKey(data, flags, name))
        return false;
      bool value = flags & KYV::kValue;
      order = value != key_value ? (key_value ? 1 : -1) : KYV::CompareNames(key.GetName(), name);
      return true;
    };
    for (std::int64_t steps = 0; position.IsValid() && steps < MaxSteps(); ++steps) {
      std::int32_t count = RunCount(position.index);
      if (count > 0) {
        std::int32_t low = 0;
        std::int32_t high = count - 1;
        while (low <= high) {
          std::int32_t middle = low + (high - low) / 2;
          CatalogPosition item{position.index, middle};
          CatalogSlot item_slot;
          int order = 0;
          if (!ReadSlot(item, item_slot) || !compare(item_slot.data, order))
            return {};
          if (order == 0)
            return item;
          if (order < 0)
            high = middle - 1;
          else
            low = middle + 1;
        }
        position = CatalogPosition{NodeWord(position.index, 1), 0};
        continue;
      }
      if (!ReadSlot(position, slot))
        return {};
      int order = 0;
      if (compare(slot.data, order) && order == 0)
        return position;
      position = slot.next;
    }
    return {};
  }

  // The entry that owns the children of the node `child` lies in: the node its parent word
  // names, or for a run, the first item whose chain holds it.
  CatalogPosition GetParent(CatalogPosition position) const {
    AutoExclusiveAccess guard(lock_);
    CatalogSlot slot;
    if (!ReadSlot(position, slot) || slot.parent < 0)
      return {};
    return OwnerOf(slot.parent, position.index);
  }

  // The entry that really owns the children that `position` shows: itself unless linked.
  CatalogPosition ResolveLink(CatalogPosition position) const {
    AutoExclusiveAccess guard(lock_);
    CatalogSlot slot;
    if (!ReadSlot(position, slot))
      return {};
    if (slot.first_child < 0)
      return position;
    CatalogPosition first{slot.first_child, 0};
    CatalogSlot child;
    if (!ReadSlot(first, child) || child.parent < 0)
      return position;
    // The usual case first: the entry owns the chain it starts.
    if (child.parent == position.index && RunCount(position.index) <= 0)
      return position;
    CatalogPosition owner = OwnerOf(child.parent, slot.first_child);
    return owner.IsValid() ? owner : position;
  }

  std::int32_t CountChildren(CatalogPosition parent) const {
    AutoExclusiveAccess guard(lock_);
    CatalogSlot slot;
    if (!ReadSlot(parent, slot))
      return 0;
    std::int32_t count = 0;
    CatalogPosition position{slot.first_child, 0};
    for (std::int64_t steps = 0; position.IsValid() && steps < MaxSteps(); ++steps) {
      std::int32_t run = RunCount(position.index);
      if (run >= 0) {
        count += run;
        position = CatalogPosition{NodeWord(position.index, 1), 0};
        continue;
      }
      ++count;
      position = CatalogPosition{NodeWord(position.index, 1), 0};
    }
    return count;
  }

  // ---- writing

  // Writes the entry at the end of the data file; its offset.
  std::int32_t WriteEntry(const EntryT& entry) {
    AutoExclusiveAccess guard(lock_);
    std::int32_t offset = static_cast<std::int32_t>(data_.SeekToEnd());
    StoreEntry(entry);
    return offset;
  }

  // Writes the entry over its archived form; a form that grew goes to the end of the data file
  // and the position is pointed at it, so the entry that follows is never overwritten.
  void RewriteEntry(CatalogPosition position, const EntryT& entry) {
    AutoExclusiveAccess guard(lock_);
    CatalogSlot slot;
    if (!ReadSlot(position, slot))
      return;
    std::string old_name;
    std::uint32_t old_flags = 0;
    if (!ReadKey(slot.data, old_flags, old_name) || old_name != entry.GetName() ||
        (old_flags & KYV::kValue) != (entry.GetFlags() & KYV::kValue))
      chains_.clear();
    std::uint64_t old_length = ArchivedLength(slot.data);
    mfc::CMemFile scratch(256);
    {
      mfc::CArchive archive(&scratch, mfc::CArchive::store | mfc::CArchive::bNoFlushOnDelete);
      const_cast<EntryT&>(entry).Serialize(archive);
      archive.Flush();
    }
    std::uint64_t new_length = scratch.GetLength();
    std::vector<win::BYTE> bytes(new_length);
    scratch.SeekToBegin();
    scratch.Read(bytes.data(), static_cast<win::UINT>(new_length));
    if (new_length <= old_length) {
      data_.Seek(slot.data, mfc::CFile::begin);
      data_.Write(bytes.data(), static_cast<win::UINT>(new_length));
      return;
    }
    std::int32_t offset = static_cast<std::int32_t>(data_.SeekToEnd());
    data_.Write(bytes.data(), static_cast<win::UINT>(new_length));
    SetData(position, offset);
  }

  // A new plain node (parent, -1, the entry's offset, -1) at the end of the index file.
  std::int32_t AppendNode(std::int32_t parent, const EntryT& entry) {
    AutoExclusiveAccess guard(lock_);
    std::int32_t data = WriteEntry(entry);
    std::int32_t node[4] = {parent, -1, data, -1};
    return AppendWords(node, 4);
  }

  void SetNext(CatalogPosition position, std::int32_t index) {
    AutoExclusiveAccess guard(lock_);
    WriteWord(position.index + 4, index);
  }

  void SetFirstChild(CatalogPosition position, std::int32_t index) {
    AutoExclusiveAccess guard(lock_);
    if (RunCount(position.index) >= 0)
      WriteWord(ItemOffset(position) + 4, index);
    else
      WriteWord(position.index + 12, index);
  }

  // Puts `index` behind the last sibling of the parent's chain, or makes it the first child.
  void AppendChild(CatalogPosition parent, std::int32_t index) {
    AutoExclusiveAccess guard(lock_);
    CatalogSlot slot;
    if (!ReadSlot(parent, slot))
      return;
    if (slot.first_child < 0) {
      SetFirstChild(parent, index);
      return;
    }
    std::int32_t last = slot.first_child;
    if (ChainIndex* chain = IndexChain(slot.first_child)) {
      last = chain->last;
    } else {
      for (std::int64_t steps = 0; steps < MaxSteps(); ++steps) {
        std::int32_t next = NodeWord(last, 1);
        if (next < 0)
          break;
        last = next;
      }
    }
    SetNext(CatalogPosition{last, 0}, index);
  }

  // Adds below the entry that owns `parent`'s children.
  CatalogPosition AddChild(CatalogPosition parent, const EntryT& entry) {
    AutoExclusiveAccess guard(lock_);
    CatalogPosition owner = ResolveLink(parent);
    if (!owner.IsValid())
      return {};
    std::int32_t index = AppendNode(owner.index, entry);
    AppendChild(owner, index);
    return CatalogPosition{index, 0};
  }

  // More than 3 sorted entries with runs allowed become one run; else plain nodes in order.
  CatalogPosition AddChildren(CatalogPosition parent,
                              const std::vector<EntryT>& entries,
                              bool runs_allowed) {
    AutoExclusiveAccess guard(lock_);
    if (entries.empty())
      return {};
    CatalogPosition owner = ResolveLink(parent);
    if (!owner.IsValid())
      return {};
    if (runs_allowed && entries.size() > 3) {
      std::vector<std::int32_t> words;
      words.reserve(4 + 2 * entries.size());
      words.insert(words.end(), {owner.index, -1, -1, static_cast<std::int32_t>(entries.size())});
      for (const EntryT& entry : entries)
        words.insert(words.end(), {WriteEntry(entry), -1});
      std::int32_t run = AppendWords(words.data(), words.size());
      AppendChild(owner, run);
      return CatalogPosition{run, 0};
    }
    CatalogPosition first = AddChild(owner, entries.front());
    CatalogPosition previous = first;
    for (std::size_t i = 1; i < entries.size(); ++i) {
      std::int32_t index = AppendNode(owner.index, entries[i]);
      SetNext(previous, index);
      previous = CatalogPosition{index, 0};
    }
    return first;
  }

  // Makes `target`'s node the first child of `position` (a run item stands for its run).
  void Link(CatalogPosition position, CatalogPosition target) {
    AutoExclusiveAccess guard(lock_);
    SetFirstChild(position, target.index);
  }

  // ---- the root

  bool CreateRoot(const EntryT& entry, std::int64_t index_offset, std::int64_t data_offset) {
    AutoExclusiveAccess guard(lock_);
    if (HasRoot())
      return true;
    chains_.clear();
    if (index_offset >= 0)
      index_.Seek(index_offset, mfc::CFile::begin);
    if (data_offset >= 0)
      data_.Seek(data_offset, mfc::CFile::begin);
    std::int32_t at = static_cast<std::int32_t>(index_.GetPosition());
    std::int32_t data = static_cast<std::int32_t>(data_.GetPosition());
    StoreEntry(entry);
    std::int32_t node[4] = {-1, -1, data, -1};
    WriteWords(at, node, 4);
    root_ = CatalogPosition{at, 0};
    return true;
  }

  // Attaches to the root at the start of the index file after validating the whole catalog.
  bool OpenRoot() {
    AutoExclusiveAccess guard(lock_);
    if (HasRoot())
      return true;
    if (!Validate())
      return false;
    root_ = CatalogPosition{0, 0};
    return true;
  }

  bool CloseRoot() {
    AutoExclusiveAccess guard(lock_);
    chains_.clear();
    root_ = CatalogPosition{};
    return true;
  }

  void ClearToRoot() {
    AutoExclusiveAccess guard(lock_);
    CatalogSlot slot;
    CatalogPosition root = root_;
    EntryT entry;
    if (!ReadSlot(root, slot) || !ReadEntry(slot.data, entry))
      return;
    CloseRoot();
    chains_.clear();
    data_.SetLength(slot.data);
    index_.SetLength(root.index);
    CreateRoot(entry, root.index, slot.data);
  }

  // Whether a saved catalog is sound; see IsSoundCatalogIndex.
  bool Validate() const {
    AutoExclusiveAccess guard(lock_);
    const std::uint64_t length = index_.GetLength();
    if (length > 0x7FFFFFF0 || data_.GetLength() > 0x7FFFFFFF || length % 4 != 0)
      return false;
    std::vector<std::int32_t> words(length / 4);
    if (!ReadWords(0, words.data(), words.size()))
      return false;
    return IsSoundCatalogIndex(words, [this](std::int32_t data) {
      EntryT entry;
      return ReadEntry(data, entry);
    });
  }

  // ---- the saved form: "CtI0" and "CtD0" blocks

  void Save(mfc::CArchive& archive, win::BYTE kind) {
    AutoExclusiveAccess guard(lock_);
    SaveCatalogFile(archive, index_, kCatalogIndexTag, kind);
    SaveCatalogFile(archive, data_, kCatalogDataTag, kind);
    archive.Flush();
  }

  void Load(mfc::CArchive& archive, win::BYTE kind) {
    AutoExclusiveAccess guard(lock_);
    chains_.clear();
    LoadCatalogFile(archive, index_, kCatalogIndexTag, kind);
    LoadCatalogFile(archive, data_, kCatalogDataTag, kind);
  }

 private:
  // A chain of sibling nodes as far as it was read: the last node and, by value bit and folded
  // name, the first of its entries with that name.
  struct ChainIndex {
    std::int32_t last = -1;
    std::unordered_map<std::string, CatalogPosition> names;
  };

  static std::string ChildKey(bool value, std::string_view name) {
    return (value ? "v" : "k") + KYV::FoldName(name);
  }

  // The index of the chain that starts at `first`, brought up to the chain's end; null when a
  // node of it cannot be read.
  ChainIndex* IndexChain(std::int32_t first) const {
    ChainIndex& chain = chains_[first];
    std::int32_t next = chain.last < 0 ? first : NodeWord(chain.last, 1);
    std::string name;
    std::uint32_t flags = 0;
    for (std::int64_t steps = 0; next >= 0 && steps < MaxSteps(); ++steps) {
      std::int32_t node[4];
      if (!ReadWords(next, node, 4)) {
        chains_.erase(first);
        return nullptr;
      }
      const std::int32_t count = node[2] == -1 ? std::max(node[3], 0) : 1;
      for (std::int32_t item = 0; item < count; ++item) {
        CatalogPosition position{next, node[2] == -1 ? item : 0};
        CatalogSlot slot;
        if (!ReadSlot(position, slot) || !ReadKey(slot.data, flags, name)) {
          chains_.erase(first);
          return nullptr;
        }
        chain.names.try_emplace(ChildKey(flags & KYV::kValue, name), position);
      }
      chain.last = next;
      next = node[1];
    }
    return &chain;
  }

  static std::int32_t ItemOffset(CatalogPosition position) {
    return position.index + kNodeSize + position.item * kItemSize;
  }

  bool ReadWords(std::int64_t offset, std::int32_t* words, std::size_t count) const {
    std::uint64_t bytes = count * 4;
    if (offset < 0 || static_cast<std::uint64_t>(offset) + bytes > index_.GetLength())
      return false;
    index_.Seek(offset, mfc::CFile::begin);
    return index_.Read(words, static_cast<win::UINT>(bytes)) == bytes;
  }

  std::int32_t NodeWord(std::int32_t index, int word) const {
    std::int32_t value = -1;
    return ReadWords(static_cast<std::int64_t>(index) + 4 * word, &value, 1) ? value : -1;
  }

  // The item count of a run header, -1 for a plain node or an unreadable one.
  std::int32_t RunCount(std::int32_t index) const {
    std::int32_t node[4];
    if (!ReadWords(index, node, 4) || node[2] != -1)
      return -1;
    return node[3];
  }

  void WriteWords(std::int64_t offset, const std::int32_t* words, std::size_t count) {
    index_.Seek(offset, mfc::CFile::begin);
    index_.Write(words, static_cast<win::UINT>(count * 4));
  }

  void WriteWord(std::int64_t offset, std::int32_t word) {
    if (offset >= 0 && static_cast<std::uint64_t>(offset) + 4 <= index_.GetLength())
      WriteWords(offset, &word, 1);
  }

  std::int32_t AppendWords(const std::int32_t* words, std::size_t count) {
    std::int32_t at = static_cast<std::int32_t>(index_.SeekToEnd());
    index_.Write(words, static_cast<win::UINT>(count * 4));
    return at;
  }

  void SetData(CatalogPosition position, std::int32_t offset) {
    if (RunCount(position.index) >= 0)
      WriteWord(ItemOffset(position), offset);
    else
      WriteWord(position.index + 8, offset);
  }

  void StoreEntry(const EntryT& entry) {
    mfc::CArchive archive(&data_, mfc::CArchive::store | mfc::CArchive::bNoFlushOnDelete,
                          kArchiveBuffer, store_buffer_);
    const_cast<EntryT&>(entry).Serialize(archive);
    archive.Flush();
  }

  std::uint64_t ArchivedLength(std::int32_t data_offset) const {
    EntryT entry;
    if (!ReadEntry(data_offset, entry))
      return 0;
    mfc::CMemFile scratch(256);
    mfc::CArchive archive(&scratch, mfc::CArchive::store | mfc::CArchive::bNoFlushOnDelete);
    entry.Serialize(archive);
    archive.Flush();
    return scratch.GetLength();
  }

  // The entry among whose children `child` (a node index) lies; `holder` is the child's parent
  // word. For a run, items whose chain starts at the child are tried before whole chains.
  CatalogPosition OwnerOf(std::int32_t holder, std::int32_t child) const {
    std::int32_t count = RunCount(holder);
    if (count < 0)
      return CatalogPosition{holder, 0};
    for (std::int32_t i = 0; i < count; ++i) {
      CatalogPosition item{holder, i};
      std::int32_t first = -1;
      if (ReadWords(ItemOffset(item) + 4, &first, 1) && first == child)
        return item;
    }
    for (std::int32_t i = 0; i < count; ++i) {
      CatalogPosition item{holder, i};
      std::int32_t next = -1;
      ReadWords(ItemOffset(item) + 4, &next, 1);
      for (std::int64_t steps = 0; next >= 0 && steps < MaxSteps(); ++steps) {
        if (next == child)
          return item;
        next = NodeWord(next, 1);
      }
    }
    return {};
  }

  mutable VirtualExclusiveAccess<CriticalSection> lock_;
  // By the first node of each chain of children looked through.
  mutable std::unordered_map<std::int32_t, ChainIndex> chains_;
  mutable mfc::CMemFile index_;
  mutable mfc::CMemFile data_;
  CatalogPosition root_;
  mutable win::BYTE load_buffer_[kArchiveBuffer];
  win::BYTE store_buffer_[kArchiveBuffer];
};

#endif  // ENGINE_STORAGE_CATALOG_STORE_H_
