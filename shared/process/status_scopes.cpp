#include "shared/process/status_scopes.h"

#include "shared/process/talvora_status_interface.h"

ChildStatusScope::ChildStatusScope(const StatusPtr& parent, const StatusPtr& child)
    : parent_(parent), previous_(parent->SetChildStatus(child)) {}

ChildStatusScope::~ChildStatusScope() {
  parent_->SetChildStatus(previous_);
}

StatusHookScope::StatusHookScope(const StatusPtr& status, ITalvoraStatus* object)
    : status_(status) {
  status_->GetCOMStatus(&previous_);
  if (object || !status_->IsHooked())
    status_->Hook(object);
}

StatusHookScope::~StatusHookScope() {
  if (previous_) {
    status_->Hook(previous_);
    previous_->Release();
  } else {
    status_->Unhook();
  }
}
