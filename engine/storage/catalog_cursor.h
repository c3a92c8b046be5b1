// A position in a catalog with its entry loaded on first use, an optional find that hides the
// siblings it rejects, and a changed flag that makes the entry be written back.
#ifndef ENGINE_STORAGE_CATALOG_CURSOR_H_
#define ENGINE_STORAGE_CATALOG_CURSOR_H_

#include <optional>
#include <string>
#include <vector>

#include "engine/storage/catalog_store.h"
#include "engine/storage/kyv_find.h"

template <class CatalogT>
class TCatalogCursor {
 public:
  using Entry = typename CatalogT::Entry;
  using PathType = typename CatalogT::PathType;

  TCatalogCursor() = default;
  TCatalogCursor(CatalogT* catalog, CatalogPosition position, KYVFindPtr find = {})
      : catalog_(catalog), position_(position), find_(std::move(find)) {}
  // A copy stands on the same position with the same entry, without the duty to write it back.
  TCatalogCursor(const TCatalogCursor& other) { *this = other; }
  TCatalogCursor& operator=(const TCatalogCursor& other) {
    catalog_ = other.catalog_;
    position_ = other.position_;
    loaded_ = other.loaded_;
    entry_ = other.entry_;
    slot_ = other.slot_;
    find_ = other.find_;
    changed_ = false;
    parent_path_ = other.parent_path_;
    return *this;
  }

  CatalogT* GetCatalog() const { return catalog_; }
  CatalogPosition GetPosition() {
    Load();
    return position_;
  }
  const KYVFindPtr& GetFind() const { return find_; }

  bool IsValid() {
    Load();
    return position_.IsValid();
  }
  // Never fails: past the end, the catalog's empty entry.
  Entry& Get() {
    Load();
    return entry_;
  }
  const CatalogSlot& GetSlot() {
    Load();
    return slot_;
  }
  void MarkChanged() { changed_ = true; }

  bool IsSamePosition(TCatalogCursor& other) {
    if (this == &other)
      return true;
    bool valid = IsValid();
    bool other_valid = other.IsValid();
    if (!valid || !other_valid)
      return valid == other_valid;
    return catalog_ == other.catalog_ && position_ == other.position_;
  }

  // n accepted siblings on.
  void Advance(int n = 1) {
    for (int i = 0; i < n && IsValid(); ++i) {
      CatalogPosition next = slot_.next;
      Unload();
      position_ = next;
    }
  }

  void Unload() { loaded_ = false; }

  void WriteBack() {
    if (changed_ && loaded_ && position_.IsValid())
      catalog_->GetStore().RewriteEntry(position_, entry_);
    changed_ = false;
  }

  PathType GetParentPath() {
    if (!parent_path_)
      parent_path_ =
          IsValid() && slot_.parent >= 0 ? catalog_->PathOf(ParentPosition()) : PathType();
    return *parent_path_;
  }

  PathType GetPath() {
    if (!IsValid() || slot_.parent < 0)
      return PathType();
    PathType path = GetParentPath();
    path.Append(entry_.GetName());
    return path;
  }

  CatalogPosition ParentPosition() {
    return IsValid() ? catalog_->GetStore().GetParent(position_) : CatalogPosition{};
  }

 private:
  // Reads the entry when none is loaded; with a find, moves on to the first entry it accepts.
  void Load() {
    if (loaded_)
      return;
    loaded_ = true;
    if (catalog_) {
      auto& store = catalog_->GetStore();
      AutoExclusiveAccess guard(store.GetLock());
      for (std::int64_t steps = 0; position_.IsValid() && steps < store.MaxSteps(); ++steps) {
        if (!store.ReadSlot(position_, slot_) || !store.ReadEntry(slot_.data, entry_))
          break;
        if (!find_ || find_->Matches(entry_))
          return;
        position_ = slot_.next;
      }
    }
    position_ = CatalogPosition{};
    slot_ = CatalogSlot{};
    entry_ = catalog_ ? catalog_->MakeEmptyEntry() : Entry({}, KYV::kPresent);
  }

  CatalogT* catalog_ = nullptr;
  CatalogPosition position_;
  bool loaded_ = false;
  Entry entry_;
  CatalogSlot slot_;
  KYVFindPtr find_;
  bool changed_ = false;
  std::optional<PathType> parent_path_;
};

#endif  // ENGINE_STORAGE_CATALOG_CURSOR_H_
