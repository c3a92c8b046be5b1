/*
 * Creates, signals and closes an auto-reset Windows event; one Set releases at most one waiting
 * thread.
 */
#include "engine/network/auto_event.h"

#include "platform/win/handle_table.h"
#include "platform/win/sync.h"

AutoEvent::AutoEvent() : handle_(win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr)) {}

AutoEvent::~AutoEvent() {
  if (handle_)
    win::CloseHandle(handle_);
}

void AutoEvent::Set() {
  win::SetEvent(handle_);
}
