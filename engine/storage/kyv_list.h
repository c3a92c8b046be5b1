// Source lists: what a catalog lists a container from (the live machine, the other machine, a
// database). A list may chain further lists whose entries are appended behind its own. Lists are
// never copied: a clone is a new empty list of the same kind.
#ifndef ENGINE_STORAGE_KYV_LIST_H_
#define ENGINE_STORAGE_KYV_LIST_H_

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/storage/list_status.h"

template <class ListT, class EntryT, class PathT>
class TKYVList {
 public:
  using Entry = EntryT;
  using Entries = std::vector<EntryT>;

  TKYVList() = default;
  TKYVList(const TKYVList&) = delete;
  TKYVList& operator=(const TKYVList&) = delete;
  virtual ~TKYVList() = default;

  // A new empty list of the same kind.
  virtual bool Clone(std::unique_ptr<ListT>& list) const = 0;
  // Replaces the entries by the children of `path`; false (with the error on `status`) when
  // they cannot be listed or the status was cancelled.
  virtual bool Load(ListStatus& status, const PathT& path) {
    (void)status;
    (void)path;
    return false;
  }

  // This list's own load, then its chain's entries appended behind its own; true when any of
  // them listed. The status is taken over for the listing.
  bool LoadChain(ListStatus& status, const PathT& path) {
    status_ = status.GetStatus();
    bool loaded = Load(status, path);
    path_ = path;
    if (next_) {
      ListStatus chain_status(status.GetStatus());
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
  void SetPath(const PathT& path) { path_ = path; }
  // The status of the latest listing; a fresh one with the range 0 to 100 before the first.
  const StatusPtr& GetStatus() const { return status_; }
  // The status the next listing reports on and is cancelled through.
  void SetStatus(const StatusPtr& status) {
    if (status)
      status_ = status;
  }
  ListT* GetNext() const { return next_.get(); }
  void SetNext(std::unique_ptr<ListT> next) { next_ = std::move(next); }

 private:
  StatusPtr status_{new Status(0, 100)};
  bool sorted_ = false;
  PathT path_;
  Entries entries_;
  std::unique_ptr<ListT> next_;
};

#endif  // ENGINE_STORAGE_KYV_LIST_H_
