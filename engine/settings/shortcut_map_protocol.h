// The shortcut map protocol (block type 6): the asking engine receives the serving engine's local
// shortcut map, as its "ScMp" record, into a map of its own.
#ifndef ENGINE_SETTINGS_SHORTCUT_MAP_PROTOCOL_H_
#define ENGINE_SETTINGS_SHORTCUT_MAP_PROTOCOL_H_

#include <cstdint>

#include "engine/network/serial_protocol.h"
#include "engine/settings/shortcut_map.h"

class ShortcutMapProtocol : public SerialProtocol {
 public:
  explicit ShortcutMapProtocol(const StatusPtr& status = StatusPtr());
  ~ShortcutMapProtocol() override;

  // Asks for the peer's map, to be read into `map` (appended to what it holds). False when the
  // request could not be sent.
  bool Request(const NetworkCommand& completion, const ShortcutMapPtr& map);

  std::int32_t GetBlockType() const override;
  // Writes the current executor's local map; without an executor, or when the map cannot be
  // made or written, the request is refused with error 8.
  bool WriteObject(CommandBlock* request, mfc::CArchive& archive, std::uint32_t& error) override;
  // A malformed or truncated reply sets error 87 and keeps the mappings read before the break.
  void ReadObject(CommandBlock* reply, mfc::CArchive& archive) override;
  void OnError(CommandBlock* block, std::uint32_t error) override;

 protected:
  const char* GetClassName() const override { return "ShortcutMapProtocol"; }

 private:
  ShortcutMapPtr map_;
};

#endif  // ENGINE_SETTINGS_SHORTCUT_MAP_PROTOCOL_H_
