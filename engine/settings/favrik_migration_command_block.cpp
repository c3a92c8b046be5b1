/*
 * Builds and reads the block that carries a 16-bit request code in the extra data of a status
 * block. Requests write their code there when built; GetRequestCode finds it again in a request or
 * a reply, each of which has its own accessors for the extra data.
 */
#include "engine/settings/favrik_migration_command_block.h"

#include "shared/logs/log.h"

namespace {

constexpr std::uint16_t kCodeLength = 2;

}  // namespace

FavrikMigrationCommandBlock::FavrikMigrationCommandBlock(std::int32_t request, std::int32_t code)
    : StatusCommandBlock(kFavrikMigrationBlock, request, false, kCodeLength) {
  // WriteUInt16 takes an offset from the start of the buffer, so the pointer to the extra data is
  // turned into one.
  WriteUInt16(static_cast<std::int32_t>(GetRequestExtraData() - GetBuffer()),
              static_cast<std::uint16_t>(code));
}

FavrikMigrationCommandBlock::FavrikMigrationCommandBlock(std::int32_t reply, const Status& status)
    : StatusCommandBlock(kFavrikMigrationBlock, reply, status, kCodeLength) {}

FavrikMigrationCommandBlock FavrikMigrationCommandBlock::MakeScriptsRequest(bool again) {
  return FavrikMigrationCommandBlock(kCurrentStatus, again ? kMakeScriptsAgain : kMakeScripts);
}

FavrikMigrationCommandBlock FavrikMigrationCommandBlock::StatusRequest(bool entire) {
  return FavrikMigrationCommandBlock(entire ? kEntireStatus : kCurrentStatus, kStatusRequest);
}

std::int32_t FavrikMigrationCommandBlock::GetRequestCode() const {
  if (!IsValid())
    return -1;
  const bool request = IsRequest();
  // Guards the read: one byte of extra data, for example, is less than kCodeLength and gives -1.
  if ((request ? GetRequestExtraLength() : GetReplyExtraLength()) < kCodeLength)
    return -1;
  const std::uint8_t* code = request ? GetRequestExtraData() : GetReplyExtraData();
  return ReadUInt16(static_cast<std::int32_t>(code - GetBuffer()));
}

void FavrikMigrationCommandBlock::Dump(Log* log, const std::string& prefix) const {
  StatusCommandBlock::Dump(log, prefix);
  if (log)
    log->Write("code = " + std::to_string(GetRequestCode()), 1);
}
