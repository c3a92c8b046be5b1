// The shortcut map of the other machine of a Real-Time migration: filling it fetches the peer
// engine's local map over the connection instead of scanning this machine's folders.
#ifndef ENGINE_SETTINGS_REMOTE_SHORTCUT_MAP_H_
#define ENGINE_SETTINGS_REMOTE_SHORTCUT_MAP_H_

#include "engine/settings/shortcut_map.h"

class RemoteShortcutMap : public ShortcutMap {
 public:
  // With a map object of its own, which receives the peer's mappings.
  RemoteShortcutMap();
  ~RemoteShortcutMap() override;

  // Asks the peer for its map and waits, pumping messages, until the answer is in. False only
  // when the status was cancelled (a lost connection cancels it); an error answer leaves the
  // result true and its code in the status.
  bool InitializeDefaults(const StatusPtr& status) override;
  ShortcutMapPtr CreateRemote() const;
};

#endif  // ENGINE_SETTINGS_REMOTE_SHORTCUT_MAP_H_
