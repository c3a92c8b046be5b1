/*
 * Builds the notification block and describes it in a log. The sending constructor fills in the
 * header and both fields, while the wrapping one takes bytes as they are and leaves judging them
 * to Dump.
 */
#include "engine/network/administrative_command_block.h"

#include "shared/logs/log.h"

AdministrativeCommandBlock::AdministrativeCommandBlock(std::uint16_t notification,
                                                       std::int32_t value)
    : CommandBlock(kSize) {
  SetType(kAdministrativeBlock);
  SetKind(kNotificationKind);
  // Offset 32 is the first byte after the header; the code follows the four value bytes, at 36 and
  // 37.
  WriteUInt32(32, static_cast<std::uint32_t>(value));
  WriteUInt16(36, notification);
}

AdministrativeCommandBlock::AdministrativeCommandBlock(std::uint8_t* buffer,
                                                       std::int32_t length,
                                                       bool owner)
    : CommandBlock(buffer, length, owner) {}

void AdministrativeCommandBlock::Dump(Log* log, const std::string& prefix) const {
  if (!log)
    return;
  // A buffer too short to hold the kind reads as 0, a request, and so ends up here too.
  if (GetKind() != kNotificationKind) {
    log->Write(prefix + "illegal notification", 1);
    return;
  }
  switch (GetNotification()) {
    case kIdleTime:
      log->Write(prefix + "idle time", 1);
      break;
    case kConnectionClosed:
      log->Write(prefix + "connection closed", 1);
      break;
    default:
      log->Write(prefix + "unknown notification", 1);
      break;
  }
}
