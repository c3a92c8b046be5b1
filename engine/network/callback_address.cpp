/*
 * Hands out subscriber ids from one process-wide counter under a lock.
 */
#include "engine/network/callback_address.h"

#include "shared/memory/exclusive_access.h"

namespace {

// Never deleted, so it stays usable while static objects are destroyed at exit.
VirtualExclusiveAccess<CriticalSection>& IdLock() {
  static auto* lock = new VirtualExclusiveAccess<CriticalSection>;
  return *lock;
}

std::uint32_t last_subscriber_id = 0;

}  // namespace

CallbackAddress CallbackAddress::Allocate(std::int32_t block_type) {
  AutoExclusiveAccess guard(IdLock());
  // After 0xFFFFFFFF the counter wraps to 0 and steps on to 1.
  if (++last_subscriber_id == 0)
    ++last_subscriber_id;
  return CallbackAddress(block_type, static_cast<std::int32_t>(last_subscriber_id));
}
