// Interfaces that only this server's own objects answer: an iterator reaches a map's list, and a
// map the position of an iterator, through them. An object of another implementation does not
// answer them and is refused.
#ifndef SERVERS_SHORTCUTMAP_SHORTCUT_MAP_ACCESS_H_
#define SERVERS_SHORTCUTMAP_SHORTCUT_MAP_ACCESS_H_

#include <cstddef>

#include "platform/com/unknown.h"

struct IShortcutMap;
struct IShortcutMapping;

struct IShortcutMapList : win::IUnknown {
  static constexpr win::IID kIid = win::MakeGuid("5C0E2B7A-3F61-4D8E-9A12-7B4E6C1D0F93");

  virtual std::size_t MappingCount() const = 0;
  // The mapping at `index` without a reference added; null beyond the end.
  virtual IShortcutMapping* MappingAt(std::size_t index) const = 0;

 protected:
  ~IShortcutMapList() = default;
};

struct IShortcutMapPosition : win::IUnknown {
  static constexpr win::IID kIid = win::MakeGuid("A4D7F0C2-8E3B-4B19-B6E5-2D9C13F7A468");

  // The map walked at present, without a reference added; null before Initialize.
  virtual IShortcutMap* WalkedMap() const = 0;
  // The index in that map's list; the list's size or more at its end.
  virtual std::size_t Position() const = 0;

 protected:
  ~IShortcutMapPosition() = default;
};

#endif  // SERVERS_SHORTCUTMAP_SHORTCUT_MAP_ACCESS_H_
