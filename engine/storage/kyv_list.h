// Source lists: what a catalog lists a container from (the live machine, the other machine, a
// database). A list may chain further lists whose entries are appended behind its own.
#ifndef ENGINE_STORAGE_KYV_LIST_H_
#define ENGINE_STORAGE_KYV_LIST_H_

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/storage/list_status.h"
#include "engine/storage/value_kyv.h"
#include "engine/storage/value_path.h"

template <class ListT, class EntryT, class PathT>
class TKYVList {
 public:
  using Entry = EntryT;
  using Entries = std::vector<EntryT>;

  TKYVList() = default;
  TKYVList(const TKYVList& other)
      : status_(other.status_),
        sorted_(other.sorted_),
        path_(other.path_),
        entries_(other.entries_),
        next_(other.next_ ? other.next_->CloneWhole() : nullptr) {}
  TKYVList& operator=(const TKYVList&) = delete;
  virtual ~TKYVList() = default;

  // A new empty list of the same kind.
  virtual bool Clone(std::unique_ptr<ListT>& list) const = 0;
  // Replaces the entries by the children of `path`; false (with the error on `status`) when
  // they cannot be listed.
  virtual bool Load(ListStatus& status, const PathT& path) {
    (void)status;
    (void)path;
    return false;
  }

  // This list's own load, then its chain's entries appended behind its own.
  bool LoadChain(ListStatus& status, const PathT& path) {
    bool loaded = Load(status, path);
    path_ = path;
    if (next_) {
      ListStatus chain_status;
      if (next_->LoadChain(chain_status, path)) {
        entries_.insert(entries_.end(), next_->entries_.begin(), next_->entries_.end());
        sorted_ = false;
        loaded = true;
      }
    }
    return loaded;
  }

  void Sort() {
    if (sorted_)
      return;
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const EntryT& a, const EntryT& b) { return a.SortsBefore(b); });
    sorted_ = true;
  }

  Entries& GetEntries() { return entries_; }
  const Entries& GetEntries() const { return entries_; }
  void SetSorted(bool sorted) { sorted_ = sorted; }
  bool IsSorted() const { return sorted_; }
  const PathT& GetPath() const { return path_; }
  ListStatus& GetStatus() { return status_; }
  ListT* GetNext() const { return next_.get(); }
  void SetNext(std::unique_ptr<ListT> next) { next_ = std::move(next); }
  // A copy of the list with its entries and chain.
  virtual std::unique_ptr<ListT> CloneWhole() const = 0;

 private:
  ListStatus status_;
  bool sorted_ = false;
  PathT path_;
  Entries entries_;
  std::unique_ptr<ListT> next_;
};

// The value-side base of the lists of registry keys and values, INI and environment values.
class ValueList : public TKYVList<ValueList, ValueKYV, ValuePath> {
 public:
  bool Clone(std::unique_ptr<ValueList>& list) const override {
    list = std::make_unique<ValueList>();
    return true;
  }
  std::unique_ptr<ValueList> CloneWhole() const override {
    return std::make_unique<ValueList>(*this);
  }
};

#endif  // ENGINE_STORAGE_KYV_LIST_H_
