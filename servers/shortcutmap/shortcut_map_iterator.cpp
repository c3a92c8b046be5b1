/*
 * Walks the mappings of one map and, when asked, of the chain of child maps below it. The state is
 * a map, the list interface of that same map and an index into the list; Initialize sets all
 * three, and they change maps together. The other methods judge the end of the list through
 * Current, while DescendWhileAtEnd carries the state into the next child map once a list runs out.
 */
#include "servers/shortcutmap/shortcut_map_iterator.h"

#include "platform/com/marshal.h"
#include "platform/com/runtime.h"
#include "servers/shortcutmap/shortcut_texts.h"

const win::InterfaceEntry* ShortcutMapIterator::InterfaceMap() {
  static const win::InterfaceEntry map[] = {
      win::InterfaceEntryOf<ShortcutMapIterator, win::IUnknown, IShortcutMapIterator>(),
      win::InterfaceEntryOf<ShortcutMapIterator, win::IDispatch, IShortcutMapIterator>(),
      win::InterfaceEntryOf<ShortcutMapIterator, IShortcutMapIterator>(),
      win::InterfaceEntryOf<ShortcutMapIterator, IShortcutMapPosition>(),
      win::AggregateEntryOf<ShortcutMapIterator, win::IMarshal, &ShortcutMapIterator::marshaler_>(),
      {}};
  return map;
}

win::HRESULT ShortcutMapIterator::FinalConstruct() {
  return win::CoCreateFreeThreadedMarshaler(GetControllingUnknown(),
                                            marshaler_.ReleaseAndGetAddressOf());
}

void ShortcutMapIterator::FinalRelease() {
  list_ = nullptr;
  map_ = nullptr;
  marshaler_ = nullptr;
}

win::HRESULT ShortcutMapIterator::Initialize(IShortcutMap* pIShortcutMap,
                                             win::LONG bIncludeChildren) {
  if (!pIShortcutMap)
    return win::E_POINTER;
  win::ComPtr<IShortcutMapList> list;
  // Asked before any member changes, so a refused map leaves an earlier walk as it was.
  if (win::FAILED(pIShortcutMap->QueryInterface(list.ReleaseAndGetAddressOf())))
    return win::E_INVALIDARG;
  map_ = pIShortcutMap;
  list_ = list;
  including_children_ = bIncludeChildren != 0;
  position_ = 0;
  // If the first list is empty, the walk begins on the first mapping of a child map.
  DescendWhileAtEnd();
  return win::S_OK;
}

win::HRESULT ShortcutMapIterator::get_IncludingChildren(win::LONG* pVal) {
  if (!pVal)
    return win::E_POINTER;
  *pVal = including_children_ ? 1 : 0;
  return win::S_OK;
}

win::HRESULT ShortcutMapIterator::put_IncludingChildren(win::LONG newVal) {
  // Only the flag changes. An iterator already at the end stays there until the next Increment,
  // which then moves into the child map.
  including_children_ = newVal != 0;
  return win::S_OK;
}

IShortcutMapping* ShortcutMapIterator::Current() const {
  return list_ ? list_->MappingAt(position_) : nullptr;
}

void ShortcutMapIterator::DescendWhileAtEnd() {
  // A loop, so that empty maps are passed over. With lists of 2, 0 and 3 mappings, Increment from
  // index 1 reaches 2, passes the empty list and stops at index 0 of the third.
  while (including_children_ && list_ && position_ >= list_->MappingCount()) {
    win::ComPtr<IShortcutMap> child;
    if (map_->get_ChildMap(child.ReleaseAndGetAddressOf()) != win::S_OK || !child)
      return;
    win::ComPtr<IShortcutMapList> child_list;
    if (win::FAILED(child->QueryInterface(child_list.ReleaseAndGetAddressOf())))
      return;
    map_ = child;
    list_ = child_list;
    position_ = 0;
  }
}

win::HRESULT ShortcutMapIterator::IsValid() {
  return Current() ? win::S_OK : win::S_FALSE;
}

win::HRESULT ShortcutMapIterator::Increment() {
  // At the end the index is not raised, so repeated calls do not run past the list's size.
  if (Current())
    ++position_;
  DescendWhileAtEnd();
  return win::S_OK;
}

win::HRESULT ShortcutMapIterator::GetElement(IShortcutMapping** ppiShortcutMapping) {
  if (IsBadOutPointer(ppiShortcutMapping))
    return win::E_POINTER;
  IShortcutMapping* current = Current();
  if (!current)
    return win::E_INVALIDARG;
  // The list hands out the mapping without a reference, so the caller's own is added here.
  current->AddRef();
  *ppiShortcutMapping = current;
  return win::S_OK;
}

win::HRESULT ShortcutMapIterator::GetShortcutMap(IShortcutMap** ppiShortcutMap) {
  if (IsBadOutPointer(ppiShortcutMap))
    return win::E_POINTER;
  if (!Current())
    return win::E_INVALIDARG;
  *ppiShortcutMap = win::ComPtr<IShortcutMap>(map_).Detach();
  return win::S_OK;
}
