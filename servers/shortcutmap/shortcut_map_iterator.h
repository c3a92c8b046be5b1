// ShortcutMapIterator: a position in a map's list of mappings that, when including children,
// walks on into the child map, and its child, at the end of each list.
#ifndef SERVERS_SHORTCUTMAP_SHORTCUT_MAP_ITERATOR_H_
#define SERVERS_SHORTCUTMAP_SHORTCUT_MAP_ITERATOR_H_

#include <cstddef>

#include "platform/com/com_object.h"
#include "servers/shortcutmap/shortcut_map_access.h"
#include "servers/shortcutmap/shortcut_map_interfaces.h"

class ShortcutMapIterator : public win::ComObjectRoot,
                            public win::DispatchImpl<IShortcutMapIterator>,
                            public IShortcutMapPosition {
 public:
  static const win::InterfaceEntry* InterfaceMap();
  win::HRESULT FinalConstruct();
  void FinalRelease();

  // E_INVALIDARG for a map of another implementation.
  win::HRESULT Initialize(IShortcutMap* pIShortcutMap, win::LONG bIncludeChildren) override;
  win::HRESULT get_IncludingChildren(win::LONG* pVal) override;
  win::HRESULT put_IncludingChildren(win::LONG newVal) override;
  win::HRESULT IsValid() override;
  // At the end of the walk the iterator stays there.
  win::HRESULT Increment() override;
  win::HRESULT GetElement(IShortcutMapping** ppiShortcutMapping) override;
  win::HRESULT GetShortcutMap(IShortcutMap** ppiShortcutMap) override;

  IShortcutMap* WalkedMap() const override { return map_.Get(); }
  std::size_t Position() const override { return position_; }

 private:
  // The mapping at the position; null at the end of the list.
  IShortcutMapping* Current() const;
  // While at the end of the list and including children, moves to the child map's first
  // mapping. A child map of another implementation ends the walk.
  void DescendWhileAtEnd();

  win::ComPtr<IShortcutMap> map_;
  win::ComPtr<IShortcutMapList> list_;
  bool including_children_ = false;
  std::size_t position_ = 0;
  win::ComPtr<win::IUnknown> marshaler_;
};

#endif  // SERVERS_SHORTCUTMAP_SHORTCUT_MAP_ITERATOR_H_
