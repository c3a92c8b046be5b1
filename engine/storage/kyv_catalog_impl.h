// The one implementation of KYVCatalog, over an entry class, a path class and a source-list
// class: a tree of entries in two memory files, filled lazily from the source list, merged with
// what the list brings, sharing subtrees through links, and saved whole into an archive. The
// value and file catalogs derive from its instances and add only what is their own.
#ifndef ENGINE_STORAGE_KYV_CATALOG_IMPL_H_
#define ENGINE_STORAGE_KYV_CATALOG_IMPL_H_

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/catalog_store.h"
#include "engine/storage/kyv_iterator_impl.h"
#include "engine/storage/list_status.h"
#include "platform/mfc/exception.h"
#include "shared/logs/log.h"

// Written to the catalog's log when the memory files cannot grow.
inline constexpr char kOutOfCatalogSpaceText[] =
    "Caught exception while cataloging; out of catalog space.";

// Written to the catalog's log when a saved catalog is refused at opening.
inline constexpr char kUnsoundCatalogText[] = "Catalog not opened: its index is not sound.";

template <class EntryT, class PathT, class ListT>
class TKYVCatalogImpl : public KYVCatalog {
 public:
  using Entry = EntryT;
  using PathType = PathT;
  using List = ListT;
  using Store = TCatalog<EntryT, PathT>;
  using Cursor = TCatalogCursor<TKYVCatalogImpl>;
  using ConstIterator = TKYVConstIteratorImpl<TKYVCatalogImpl>;
  using ChangeIterator = TKYVChangeIteratorImpl<TKYVCatalogImpl>;

  // Access denied, bad network path, unrecognised volume: the subtree is unreadable. Device not
  // ready: nothing is known.
  static constexpr win::DWORD kAccessDenied = 5;
  static constexpr win::DWORD kBadNetworkPath = 53;
  static constexpr win::DWORD kUnrecognizedVolume = 1005;
  static constexpr win::DWORD kNotReady = 21;

  TKYVCatalogImpl(std::unique_ptr<ListT> list, bool writable)
      : list_(std::move(list)), writable_(writable) {}

  // ---- KYVCatalog

  bool Create(const KYV& root) override {
    if (store_.HasRoot())
      return false;
    std::int64_t index_end = static_cast<std::int64_t>(store_.GetIndexFile().GetLength());
    std::int64_t data_end = static_cast<std::int64_t>(store_.GetDataFile().GetLength());
    store_.CreateRoot(EntryT(root), index_end, data_end);
    return Rebuild();
  }

  // False when the catalog already has a root or holds nothing, and for a catalog whose nodes are
  // not sound, which is written to the catalog's log.
  bool Open() override {
    if (store_.HasRoot() || store_.GetIndexFile().GetLength() == 0)
      return false;
    if (!store_.OpenRoot()) {
      LogUnsound();
      return false;
    }
    return true;
  }

  bool Close() override { return store_.CloseRoot(); }
  bool IsEmpty() override {
    Cursor root(this, store_.GetRoot());
    return !root.IsValid() || root.GetSlot().first_child < 0;
  }
  bool IsOpen() override { return store_.HasRoot(); }
  bool IsWritable() const override { return writable_; }

  KYVConstIteratorPtr GetRootIterator() override { return MakeConst(store_.GetRoot(), true); }

  KYVConstIteratorPtr FindValue(const Path& container,
                                const std::string& name,
                                bool expand,
                                bool follow) override {
    return MakeConst(FindValuePosition(NormalizePath(container), name, expand, follow), expand);
  }

  KYVConstIteratorPtr Find(const Path& path, int value, bool expand, bool follow) override {
    return MakeConst(FindPosition(NormalizePath(path), value, expand, follow), expand);
  }

  KYVChangeIteratorPtr Change(const Path& container, const KYV& entry) override {
    PathT path = NormalizePath(container);
    if (list_) {
      CatalogPosition existing = FindContainer(path);
      if (existing.IsValid())
        Expand(existing);
    }
    return MakeChange(Add(path, EntryT(entry)));
  }

  KYVChangeIteratorPtr LinkChildren(KYVChangeIterator& entry, KYVConstIterator& children) override {
    auto* change = dynamic_cast<ChangeIterator*>(&entry);
    auto* target = dynamic_cast<ConstIterator*>(&children);
    if (!change || !target || !change->IsValid() || !target->IsValid())
      return MakeChange({});
    change->GetCursor().WriteBack();
    CatalogPosition position = change->GetCursor().GetPosition();
    store_.Link(position, target->GetCursor().GetPosition());
    change->GetCursor().Unload();
    return MakeChange(position);
  }

  KYVChangeIteratorPtr LinkPath(const Path& source_path,
                                const Path& target_path,
                                const KYV& placeholder) override {
    PathT source(source_path.GetString());
    std::vector<std::string> parts = Components(source);
    if (parts.empty())
      return MakeChange({});
    std::string name = parts.back();
    parts.pop_back();
    CatalogPosition source_position = AddAt(parts, MakeContainerEntry(name));
    const std::vector<std::string> target_parts = Components(PathT(target_path.GetString()));
    CatalogPosition placeholder_position = AddAt(target_parts, EntryT(placeholder));
    if (!source_position.IsValid() || !placeholder_position.IsValid())
      return MakeChange({});
    // The source takes all the target's children, whose list begins before the placeholder
    // when a child sorts ahead of it.
    Cursor target(this, CreateContainers(target_parts));
    if (!target.IsValid() || target.GetSlot().first_child < 0)
      return MakeChange({});
    store_.Link(source_position, CatalogPosition{target.GetSlot().first_child, 0});
    return MakeChange(source_position);
  }

  bool Clear() override {
    store_.ClearToRoot();
    return Rebuild();
  }

  void Dump(Log* log, const std::string& prefix) override {
    if (!log || !store_.HasRoot())
      return;
    // Explicit stack: (first child to dump, prefix), so a deep tree cannot exhaust the stack.
    std::vector<std::pair<CatalogPosition, std::string>> pending;
    auto push_children = [&](CatalogPosition owner, const std::string& indent) {
      Cursor cursor(this, owner);
      if (!cursor.IsValid() || cursor.GetSlot().first_child < 0)
        return;
      CatalogPosition real = store_.ResolveLink(owner);
      if (!(real == owner)) {
        log->Write(indent + "linked to \"" + PathOf(real).GetString() + "\"", 2);
        return;
      }
      pending.emplace_back(CatalogPosition{cursor.GetSlot().first_child, 0}, indent);
    };
    push_children(store_.GetRoot(), prefix);
    while (!pending.empty()) {
      auto [position, indent] = pending.back();
      pending.pop_back();
      Cursor child(this, position);
      if (!child.IsValid())
        continue;
      child.Get().Dump(log, indent);
      CatalogPosition next = child.GetSlot().next;
      if (next.IsValid())
        pending.emplace_back(next, indent);
      push_children(child.GetPosition(), indent + "\t");
    }
  }

  void Serialize(mfc::CArchive& archive) override {
    if (archive.IsStoring()) {
      store_.Save(archive, static_cast<win::BYTE>(GetKind()));
      return;
    }
    store_.CloseRoot();
    store_.Load(archive, static_cast<win::BYTE>(GetKind()));
  }

  // Makes the fixed structure of the catalog kind; nothing in the template.
  virtual bool Rebuild() { return true; }

  // ---- the template's own operations

  Store& GetStore() { return store_; }
  bool HasSourceList() const { return list_ != nullptr; }
  ListT* GetSourceList() const { return list_.get(); }

  virtual EntryT MakeContainerEntry(const std::string& name) const {
    return EntryT(name, KYV::kPresent);
  }
  virtual EntryT MakeKeyEntry(const std::string& name, std::uint32_t flags) const {
    return EntryT(name, flags & KYV::kValue);
  }
  virtual EntryT MakeEmptyEntry() const { return EntryT(std::string(), KYV::kPresent); }
  virtual PathT NormalizePath(const Path& path) const { return PathT(path.GetString()); }

  // The path of the entry at a position: the names from the root down.
  PathT PathOf(CatalogPosition position) {
    std::vector<std::string> names;
    for (std::int64_t steps = 0; position.IsValid() && steps < store_.MaxSteps(); ++steps) {
      Cursor cursor(this, position);
      if (!cursor.IsValid() || cursor.GetSlot().parent < 0)
        break;
      names.push_back(cursor.Get().GetName());
      position = store_.GetParent(position);
    }
    PathT path;
    for (auto name = names.rbegin(); name != names.rend(); ++name)
      path.Append(*name);
    return path;
  }

  // The components of a path, root first.
  static std::vector<std::string> Components(const PathT& path) {
    std::vector<std::string> parts;
    if (path.IsEmpty())
      return parts;
    PathT rest = path;
    while (rest.HasRemainder()) {
      parts.push_back(rest.GetLastComponent());
      if (!rest.RemoveLastComponent())
        break;
    }
    parts.push_back(rest.GetRoot());
    std::reverse(parts.begin(), parts.end());
    return parts;
  }

  // The key of the path below the root, keys only, no expansion.
  CatalogPosition FindPath(const std::vector<std::string>& parts) const {
    CatalogPosition position = store_.GetRoot();
    for (const std::string& part : parts) {
      if (!position.IsValid())
        break;
      position = store_.FindChild(position, MakeKeyEntry(part, 0));
    }
    return position;
  }

  CatalogPosition FindContainer(const PathT& path) const { return FindPath(Components(path)); }

  CatalogPosition ResolveLink(CatalogPosition position) const {
    return store_.ResolveLink(position);
  }

  // Reads the children of the entry from the source list once and merges them into the catalog;
  // the position of the entry that owns the children.
  CatalogPosition Expand(CatalogPosition position) {
    CatalogPosition owner = store_.ResolveLink(position);
    if (!owner.IsValid())
      return owner;
    Cursor owner_cursor(this, owner);
    if (owner_cursor.Get().GetFlags() & KYV::kExpanded) {
      Cursor linked(this, position);
      if (!(owner == position) && !(linked.Get().GetFlags() & KYV::kExpanded))
        TakeExpansion(linked, owner_cursor.Get());
      return owner;
    }
    if (list_)
      Merge(owner);
    {
      Cursor cursor(this, owner);
      cursor.Get().SetFlags(KYV::kExpanded, true);
      cursor.MarkChanged();
      cursor.WriteBack();
      if (!(owner == position)) {
        Cursor linked(this, position);
        TakeExpansion(linked, cursor.Get());
      }
    }
    return owner;
  }

  // Forgets that the container's children were listed, so that the next look below it lists them
  // again from the machine and finds what came since (a hive loaded since). False for a catalog
  // that lists nothing, or without the container.
  bool ForgetListing(const PathT& container) {
    const CatalogPosition position = FindContainer(container);
    if (!list_ || !position.IsValid())
      return false;
    for (const CatalogPosition each : {position, store_.ResolveLink(position)}) {
      Cursor cursor(this, each);
      if (!cursor.IsValid())
        continue;
      cursor.Get().SetFlags(KYV::kExpanded, false);
      cursor.MarkChanged();
      cursor.WriteBack();
    }
    return true;
  }

  // Adds the entry below the container, creating missing containers, or updates the existing
  // entry of that name; the entry's position.
  CatalogPosition Add(const PathT& container, const EntryT& entry) {
    return AddAt(Components(container), entry);
  }

  CatalogPosition FindPosition(const PathT& path, int value, bool expand, bool follow) {
    std::vector<std::string> parts = Components(path);
    if (parts.empty())
      return value == 0 ? store_.GetRoot() : CatalogPosition{};
    EntryT key = MakeKeyEntry(parts.back(), value ? KYV::kValue : 0);
    parts.pop_back();
    CatalogPosition container = FindPath(parts);
    if (!container.IsValid() && list_)
      container = CreateContainers(parts);
    if (!container.IsValid())
      return {};
    return FindBelow(container, key, expand, follow);
  }

  CatalogPosition FindValuePosition(const PathT& container,
                                    const std::string& name,
                                    bool expand,
                                    bool follow) {
    CatalogPosition found = FindPosition(container, 0, expand, false);
    if (!found.IsValid())
      return found;
    if (!name.empty())
      return FindBelow(found, MakeKeyEntry(name, KYV::kValue), expand, follow);
    return follow ? store_.ResolveLink(found) : found;
  }

 protected:
  KYVConstIteratorPtr MakeConst(CatalogPosition position, bool expand) {
    return KYVConstIteratorPtr(new ConstIterator(Cursor(this, position), expand));
  }
  KYVChangeIteratorPtr MakeChange(CatalogPosition position) {
    return KYVChangeIteratorPtr(new ChangeIterator(Cursor(this, position)));
  }

  void LogUnsound() {
    if (GetLog())
      GetLog()->Write(kUnsoundCatalogText, 0);
  }

  void LogOutOfSpace() {
    if (GetLog())
      GetLog()->Write(kOutOfCatalogSpaceText, 0);
  }

 private:
  // A linked entry takes the owner's disabled and present bits and counts as expanded.
  static void TakeExpansion(Cursor& linked, const KYV& owner) {
    KYV& entry = linked.Get();
    entry.TakeFlags(owner.GetFlags(), KYV::kDisabled | KYV::kPresent);
    entry.SetFlags(KYV::kExpanded, true);
    linked.MarkChanged();
    linked.WriteBack();
  }

  CatalogPosition FindBelow(CatalogPosition container,
                            const EntryT& key,
                            bool expand,
                            bool follow) {
    CatalogPosition found = store_.FindChild(container, key);
    Cursor cursor(this, container);
    if (found.IsValid() || !expand || !list_ || (cursor.Get().GetFlags() & KYV::kExpanded))
      return follow && found.IsValid() ? store_.ResolveLink(found) : found;
    return store_.FindChild(Expand(container), key);
  }

  CatalogPosition CreateContainers(const std::vector<std::string>& parts) {
    CatalogPosition position = store_.GetRoot();
    for (std::size_t i = 0; i < parts.size() && position.IsValid(); ++i) {
      CatalogPosition child = store_.FindChild(position, MakeKeyEntry(parts[i], 0));
      position = child.IsValid() ? child : AddBelow(position, MakeContainerEntry(parts[i]));
    }
    return position;
  }

  CatalogPosition AddAt(const std::vector<std::string>& parts, const EntryT& entry) {
    try {
      CatalogPosition container = CreateContainers(parts);
      if (!container.IsValid())
        return {};
      return AddBelow(container, entry);
    } catch (const mfc::CException&) {
      LogOutOfSpace();
      return {};
    }
  }

  CatalogPosition AddBelow(CatalogPosition container, const EntryT& entry) {
    EntryT copy(entry);
    copy.SetFlags(KYV::kPresent, true);
    CatalogPosition existing = store_.FindChild(container, copy);
    if (existing.IsValid()) {
      Cursor cursor(this, existing);
      copy.TakeFlags(cursor.Get().GetFlags(), copy.GetCopiedFlagsMask());
      if (copy.DiffersFrom(cursor.Get()))
        store_.RewriteEntry(existing, copy);
      return existing;
    }
    Cursor parent(this, container);
    copy.TakeFlags(parent.Get().GetFlags(), copy.GetInheritedFlagsMask());
    return store_.AddChild(container, copy);
  }

  // Lists the owner's children and merges the listing into the catalog.
  void Merge(CatalogPosition owner) {
    ListStatus status(list_->GetStatus());
    bool listed = list_->LoadChain(status, PathOf(owner));
    Cursor owner_cursor(this, owner);
    if (!owner_cursor.IsValid())
      return;
    if (!listed) {
      MarkUnlisted(owner, status.GetErrorCode());
      return;
    }
    auto& entries = list_->GetEntries();
    list_->Sort();
    std::vector<char> taken(entries.size(), 0);
    CatalogPosition child{owner_cursor.GetSlot().first_child, 0};
    for (std::int64_t steps = 0; child.IsValid() && steps < store_.MaxSteps(); ++steps) {
      Cursor existing(this, child);
      if (!existing.IsValid())
        break;
      CatalogPosition next = existing.GetSlot().next;
      KYV& entry = existing.Get();
      auto hit = std::lower_bound(entries.begin(), entries.end(), entry,
                                  [](const auto& a, const KYV& b) { return a.SortsBefore(b); });
      if (hit == entries.end() || !hit->IsSameEntry(entry) || taken[hit - entries.begin()]) {
        entry.SetFlags(KYV::kPresent, false);
        existing.MarkChanged();
      } else {
        taken[hit - entries.begin()] = 1;
        hit->TakeFlags(entry.GetFlags(), hit->GetMergedFlagsMask());
        hit->SetDataLocation(entry.GetDataLocation());
        if (hit->DiffersFrom(entry)) {
          store_.RewriteEntry(child, EntryT(*hit));
          existing.Unload();
        }
      }
      existing.WriteBack();
      child = next;
    }
    std::vector<EntryT> added;
    const KYV& parent = owner_cursor.Get();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (taken[i])
        continue;
      EntryT entry(entries[i]);
      bool excluded = (entry.GetFlags() | parent.GetFlags()) & KYV::kExcluded;
      entry.TakeFlags(parent.GetFlags(), entry.GetInheritedFlagsMask());
      entry.SetFlags(KYV::kExcluded, excluded);
      added.push_back(std::move(entry));
    }
    try {
      store_.AddChildren(owner, added, true);
    } catch (const mfc::CException&) {
      LogOutOfSpace();
    }
    entries.clear();
    Cursor updated(this, owner);
    updated.Get().SetFlags(KYV::kDisabled, false);
    updated.Get().SetFlags(KYV::kPresent, true);
    updated.MarkChanged();
    updated.WriteBack();
  }

  void MarkUnlisted(CatalogPosition owner, win::DWORD error) {
    if (error == 0 || error == kNotReady)
      return;
    if (error == kAccessDenied || error == kBadNetworkPath || error == kUnrecognizedVolume) {
      Cursor start(this, owner);
      TKYVWalkIteratorImpl<TKYVCatalogImpl> walk(start, KYVFindPtr());
      for (; walk.IsValid(); walk.Next()) {
        KYVChangeIteratorPtr change = walk.GetChangeIterator();
        change->Get().SetFlags(KYV::kPresent, false);
      }
      Cursor cursor(this, owner);
      cursor.Get().SetFlags(KYV::kDisabled | KYV::kPresent, true);
      cursor.MarkChanged();
      cursor.WriteBack();
      return;
    }
    Cursor cursor(this, owner);
    cursor.Get().SetFlags(KYV::kPresent, false);
    cursor.MarkChanged();
    cursor.WriteBack();
  }

  std::unique_ptr<ListT> list_;
  Store store_;
  bool writable_;
};

#endif  // ENGINE_STORAGE_KYV_CATALOG_IMPL_H_
