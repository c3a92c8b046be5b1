/*
 * Creates, signals and closes one Windows event; a failed creation leaves a null handle, which the
 * destructor skips.
 */
#include "engine/network/owned_event.h"

#include "platform/win/handle_table.h"
#include "platform/win/sync.h"

OwnedEvent::OwnedEvent(bool manual_reset)
    : handle_(
          win::CreateEvent(nullptr, manual_reset ? win::TRUE : win::FALSE, win::FALSE, nullptr)) {}

OwnedEvent::~OwnedEvent() {
  if (handle_)
    win::CloseHandle(handle_);
}

void OwnedEvent::Set() {
  win::SetEvent(handle_);
}
