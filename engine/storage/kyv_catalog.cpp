#include "engine/storage/kyv_catalog.h"

#include "engine/storage/kyv.h"

namespace {

bool Accepts(const KYVFindPtr& find, const KYV& entry) {
  return find ? find->Matches(entry) : true;
}

bool WalkFinds(KYVConstIterator& start, const KYVFindPtr& find, std::uint32_t bits) {
  for (KYVWalkIteratorPtr walk = start.GetWalkIterator(KYVFindPtr()); walk->IsValid();
       walk->Next()) {
    const KYV& entry = walk->Get();
    if (entry.HasFlags(bits) && Accepts(find, entry))
      return true;
  }
  return false;
}

}  // namespace

bool KYVConstIterator::ContainsPresent(const KYVFindPtr& find) {
  return WalkFinds(*this, find, KYV::kPresent);
}

bool KYVConstIterator::ContainsSelected(const KYVFindPtr& find) {
  return WalkFinds(*this, find, KYV::kPresent | KYV::kSelected);
}

void KYVChangeIterator::SetFlagsOfTree(std::uint32_t bits, bool on, const KYVFindPtr& find) {
  KYVConstIteratorPtr start = GetConstIterator();
  for (KYVWalkIteratorPtr walk = start->GetWalkIterator(KYVFindPtr()); walk->IsValid();
       walk->Next()) {
    if (!Accepts(find, walk->Get()))
      continue;
    KYVChangeIteratorPtr change = walk->GetChangeIterator();
    change->Get().SetFlags(bits, on);
  }
}

void KYVChangeIterator::SetExcludedOfTree(bool on, const KYVFindPtr& find) {
  SetFlagsOfTree(KYV::kExcluded, on, find);
}

void KYVChangeIterator::SetSelectedOfTree(bool on, const KYVFindPtr& find) {
  SetFlagsOfTree(KYV::kSelected, on, find);
}

void KYVChangeIterator::SetLocationOfTree(std::uint64_t location) {
  KYVConstIteratorPtr start = GetConstIterator();
  for (KYVWalkIteratorPtr walk = start->GetWalkIterator(KYVFindPtr()); walk->IsValid();
       walk->Next()) {
    KYVChangeIteratorPtr change = walk->GetChangeIterator();
    change->Get().SetDataLocation(location);
  }
}

void KYVCatalog::SelectAll(bool on) {
  KYVConstIteratorPtr root = GetRootIterator();
  if (root->IsValid())
    root->GetChangeIterator()->SetSelectedOfTree(on, KYVFindPtr());
}

void KYVCatalog::CopySelectionFrom(KYVCatalog& other) {
  KYVConstIteratorPtr root = other.GetRootIterator();
  if (!root->IsValid())
    return;
  KYVConstIteratorPtr children = root->GetChildren();
  for (; children->IsValid(); children->Next()) {
    for (KYVWalkIteratorPtr walk = children->GetWalkIterator(KYVFindPtr()); walk->IsValid();
         walk->Next()) {
      const KYV& entry = walk->Get();
      if (!(entry.GetFlags() & KYV::kSelected))
        continue;
      KYVConstIteratorPtr mine = Find(walk->GetPath(), entry.GetFlags() & KYV::kValue, true, false);
      if (mine->IsValid())
        mine->GetChangeIterator()->SetSelectedOfTree(true, KYVFindPtr());
    }
  }
}
