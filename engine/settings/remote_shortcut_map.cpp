/*
 * Fills a shortcut map by requesting it from the peer and blocking until the request has ended.
 */
#include "engine/settings/remote_shortcut_map.h"

#include "engine/network/network_command.h"
#include "engine/settings/shortcut_map_protocol.h"

namespace {

constexpr char kRequestingText[] = "Requesting shortcut information";

}  // namespace

RemoteShortcutMap::RemoteShortcutMap() : ShortcutMap(true) {}

RemoteShortcutMap::~RemoteShortcutMap() = default;

ShortcutMapPtr RemoteShortcutMap::CreateRemote() const {
  // A new map, with nothing taken over from this one.
  return ShortcutMapPtr(new RemoteShortcutMap());
}

bool RemoteShortcutMap::InitializeDefaults(const StatusPtr& given) {
  StatusPtr status = given;
  // A caller may pass no status; the wait and the result below need one, so one is made here.
  if (!status) {
    status = StatusPtr(new Status(0, 100));
    status->SetStatusText(kRequestingText);
  }
  ShortcutMapProtocol protocol(status);
  const NetworkCommand completion;
  if (protocol.Request(completion, Self())) {
    NetworkCommand finished(status.get());
    finished.Wait();
  }
  return !status->IsCancelled();
}
