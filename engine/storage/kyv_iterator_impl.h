// The iterators of the catalog template: const (read and move, expanding on demand), change
// (write back on move and release) and walk (pre-order over a subtree).
#ifndef ENGINE_STORAGE_KYV_ITERATOR_IMPL_H_
#define ENGINE_STORAGE_KYV_ITERATOR_IMPL_H_

#include <vector>

#include "engine/storage/catalog_cursor.h"
#include "engine/storage/kyv_catalog.h"

template <class CatalogT>
class TKYVChangeIteratorImpl;
template <class CatalogT>
class TKYVWalkIteratorImpl;

template <class CatalogT>
class TKYVConstIteratorImpl : public KYVConstIterator {
 public:
  using Cursor = TCatalogCursor<CatalogT>;

  TKYVConstIteratorImpl(const Cursor& cursor, bool expand) : cursor_(cursor), expand_(expand) {}

  KYVCatalog* GetCatalog() const override { return cursor_.GetCatalog(); }
  bool IsSamePosition(KYVConstIterator& other) override {
    if (&other == this)
      return true;
    auto* same = dynamic_cast<TKYVConstIteratorImpl*>(&other);
    return same && cursor_.IsSamePosition(same->cursor_);
  }
  const KYV& Get() override { return cursor_.Get(); }
  KYVConstIterator& Next() override {
    cursor_.Advance();
    return *this;
  }
  bool HasChildren() override {
    ExpandFirst();
    return cursor_.IsValid() && cursor_.GetSlot().first_child >= 0;
  }
  bool HasParent() override { return cursor_.IsValid() && cursor_.GetSlot().parent >= 0; }
  bool IsValid() override { return cursor_.IsValid(); }
  int GetChildCount() override {
    ExpandFirst();
    return cursor_.IsValid() ? Catalog()->GetStore().CountChildren(cursor_.GetPosition()) : 0;
  }
  KYVConstIteratorPtr GetChildren() override { return GetChildren(KYVFindPtr()); }
  KYVConstIteratorPtr GetParent() override {
    return Make(Cursor(Catalog(), cursor_.ParentPosition()));
  }
  Path GetParentPath() override { return cursor_.GetParentPath(); }
  Path GetPath() override { return cursor_.GetPath(); }
  KYVConstIteratorPtr FindChild(const KYV& entry) override {
    if (!cursor_.IsValid())
      return Make(Cursor(Catalog(), {}));
    auto key = Catalog()->MakeKeyEntry(entry.GetName(), entry.GetFlags());
    CatalogPosition found = Catalog()->GetStore().FindChild(cursor_.GetPosition(), key);
    if (!found.IsValid() && expand_ && Catalog()->HasSourceList() &&
        !(cursor_.Get().GetFlags() & KYV::kExpanded)) {
      CatalogPosition owner = Catalog()->Expand(cursor_.GetPosition());
      cursor_.Unload();
      found = Catalog()->GetStore().FindChild(owner, key);
    }
    return Make(Cursor(Catalog(), found));
  }
  KYVConstIteratorPtr GetChildren(const KYVFindPtr& find) override {
    ExpandFirst();
    CatalogPosition first;
    if (cursor_.IsValid())
      first = CatalogPosition{cursor_.GetSlot().first_child, 0};
    return Make(Cursor(Catalog(), first, find));
  }
  KYVChangeIteratorPtr GetChangeIterator() override {
    Cursor copy(Catalog(), cursor_.GetPosition());
    return KYVChangeIteratorPtr(new TKYVChangeIteratorImpl<CatalogT>(copy));
  }
  KYVConstIteratorPtr Clone() override { return Make(cursor_); }
  KYVWalkIteratorPtr GetWalkIterator(const KYVFindPtr& find) override {
    Cursor start(Catalog(), cursor_.GetPosition());
    return KYVWalkIteratorPtr(new TKYVWalkIteratorImpl<CatalogT>(start, find));
  }
  void Unload() override { cursor_.Unload(); }

  Cursor& GetCursor() { return cursor_; }

 private:
  CatalogT* Catalog() const { return cursor_.GetCatalog(); }

  KYVConstIteratorPtr Make(const Cursor& cursor) const {
    return KYVConstIteratorPtr(new TKYVConstIteratorImpl(cursor, expand_));
  }

  // Expansion on demand: the catalog reads the children from its source list once.
  void ExpandFirst() {
    if (!expand_ || !cursor_.IsValid() || !Catalog()->HasSourceList() ||
        (cursor_.Get().GetFlags() & KYV::kExpanded))
      return;
    Catalog()->Expand(cursor_.GetPosition());
    cursor_.Unload();
  }

  Cursor cursor_;
  bool expand_;
};

template <class CatalogT>
class TKYVChangeIteratorImpl : public KYVChangeIterator {
 public:
  using Cursor = TCatalogCursor<CatalogT>;

  explicit TKYVChangeIteratorImpl(const Cursor& cursor) : cursor_(cursor) {}
  ~TKYVChangeIteratorImpl() override { cursor_.WriteBack(); }

  KYVCatalog* GetCatalog() const override { return cursor_.GetCatalog(); }
  KYV& Get() override {
    cursor_.MarkChanged();
    return cursor_.Get();
  }
  KYVChangeIterator& Next() override {
    cursor_.WriteBack();
    cursor_.Advance();
    return *this;
  }
  bool IsValid() override { return cursor_.IsValid(); }
  KYVConstIteratorPtr GetConstIterator() override {
    cursor_.WriteBack();
    return KYVConstIteratorPtr(new TKYVConstIteratorImpl<CatalogT>(cursor_, true));
  }

  Cursor& GetCursor() { return cursor_; }

 private:
  Cursor cursor_;
};

// Pre-order over the subtree of the start entry. Moving ignores the find; it only decides where
// the walk stops. The stack holds the siblings still to visit, with an end mark at its bottom so
// that the walk never leaves the subtree.
template <class CatalogT>
class TKYVWalkIteratorImpl : public KYVWalkIterator {
 public:
  using Cursor = TCatalogCursor<CatalogT>;

  TKYVWalkIteratorImpl(const Cursor& start, KYVFindPtr find)
      : current_(start), find_(std::move(find)) {
    if (current_.IsValid() && !Accepts())
      Step();
  }

  KYVCatalog* GetCatalog() const override { return current_.GetCatalog(); }
  bool IsSamePosition(KYVWalkIterator& other) override {
    if (&other == this)
      return true;
    auto* same = dynamic_cast<TKYVWalkIteratorImpl*>(&other);
    return same && current_.IsSamePosition(same->current_);
  }
  const KYV& Get() override { return current_.Get(); }
  KYVWalkIterator& Next() override {
    Step();
    return *this;
  }
  bool IsValid() override { return current_.IsValid(); }
  Path GetPath() override {
    Cursor fresh(current_.GetCatalog(), current_.GetPosition());
    return fresh.GetPath();
  }
  KYVChangeIteratorPtr GetChangeIterator() override {
    Cursor copy(current_.GetCatalog(), current_.GetPosition());
    return KYVChangeIteratorPtr(new TKYVChangeIteratorImpl<CatalogT>(copy));
  }
  KYVWalkIteratorPtr Clone() override {
    return KYVWalkIteratorPtr(new TKYVWalkIteratorImpl(*this));
  }
  KYVConstIteratorPtr GetConstIterator() override {
    Cursor copy(current_.GetCatalog(), current_.GetPosition());
    return KYVConstIteratorPtr(new TKYVConstIteratorImpl<CatalogT>(copy, true));
  }
  void Unload() override { current_.Unload(); }

 private:
  TKYVWalkIteratorImpl(const TKYVWalkIteratorImpl& other)
      : KYVWalkIterator(), current_(other.current_), stack_(other.stack_), find_(other.find_) {}

  bool Accepts() { return !find_ || find_->Matches(current_.Get()); }

  void Step() {
    CatalogT* catalog = current_.GetCatalog();
    while (current_.IsValid()) {
      const CatalogSlot slot = current_.GetSlot();
      if (slot.first_child >= 0 && stack_.size() < MaxDepth(catalog)) {
        if (stack_.empty())
          stack_.push_back(CatalogPosition{});
        else if (slot.next.IsValid())
          stack_.push_back(slot.next);
        MoveTo(CatalogPosition{slot.first_child, 0});
      } else if (!stack_.empty()) {
        if (slot.next.IsValid()) {
          MoveTo(slot.next);
        } else {
          MoveTo(stack_.back());
          stack_.pop_back();
        }
      } else {
        MoveTo(CatalogPosition{});
      }
      if (current_.IsValid() && Accepts())
        return;
    }
  }

  void MoveTo(CatalogPosition position) { current_ = Cursor(current_.GetCatalog(), position); }

  static std::size_t MaxDepth(CatalogT* catalog) {
    return static_cast<std::size_t>(catalog->GetStore().MaxSteps());
  }

  Cursor current_;
  std::vector<CatalogPosition> stack_;
  KYVFindPtr find_;
};

#endif  // ENGINE_STORAGE_KYV_ITERATOR_IMPL_H_
