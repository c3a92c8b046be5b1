/*
 * Both constructors give the base the range 0 to 100 and differ in what they hook.
 */
#include "engine/module/hooked_status.h"

HookedStatus::HookedStatus() : Status(0, 100) {
  Hook(nullptr);
}

HookedStatus::HookedStatus(win::IUnknown* unknown) : Status(0, 100) {
  HookUnknown(unknown);
}

HookedStatus::~HookedStatus() {
  Unhook();
}

StatusPtr HookedStatus::Create(ITalvoraStatus* status) const {
  // The typed null picks the constructor that leaves the status unhooked, so the Hook call below
  // is the only one.
  auto* created = new HookedStatus(static_cast<win::IUnknown*>(nullptr));
  created->Hook(status);
  return StatusPtr(created);
}
