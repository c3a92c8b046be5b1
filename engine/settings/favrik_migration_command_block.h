// Block type 9, the guided-migration protocol: a status-protocol block whose 16-bit extra data is
// the guided-migration request code (0 a status request, 1 make the scripts, 2 make them again,
// handled as 1). A request is 46 bytes.
#ifndef ENGINE_SETTINGS_FAVRIK_MIGRATION_COMMAND_BLOCK_H_
#define ENGINE_SETTINGS_FAVRIK_MIGRATION_COMMAND_BLOCK_H_

#include <cstdint>
#include <string>

#include "engine/network/status_command_block.h"

class FavrikMigrationCommandBlock : public StatusCommandBlock {
 public:
  enum Code : std::int32_t { kStatusRequest = 0, kMakeScripts = 1, kMakeScriptsAgain = 2 };

  // The make-scripts request (code 2 with `again`, else 1) of the current-status kind.
  static FavrikMigrationCommandBlock MakeScriptsRequest(bool again);
  // A status request (code 0) of the entire or the current status.
  static FavrikMigrationCommandBlock StatusRequest(bool entire);
  // A reply of `status` carrying code 0.
  FavrikMigrationCommandBlock(std::int32_t reply, const Status& status);
  // A received block.
  FavrikMigrationCommandBlock(std::uint8_t* buffer, std::int32_t length, bool owner)
      : StatusCommandBlock(buffer, length, owner) {}

  void Dump(Log* log, const std::string& prefix) const override;

  // The code of a request or a reply; -1 when the block carries none.
  std::int32_t GetRequestCode() const;

 private:
  FavrikMigrationCommandBlock(std::int32_t request, std::int32_t code);
};

#endif  // ENGINE_SETTINGS_FAVRIK_MIGRATION_COMMAND_BLOCK_H_
