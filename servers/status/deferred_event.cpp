#include "servers/status/deferred_event.h"

DeferredEvent::DeferredEvent(ExclusiveAccess* shared_lock)
    : fire_under_lock_(shared_lock != nullptr), lock_(shared_lock ? shared_lock : &own_lock_) {}

bool DeferredEvent::Arm() {
  AutoExclusiveAccess guard(lock_);
  fired_ = false;
  if (!Capture())
    return false;
  pending_ = true;
  pending_count_.Increment();
  return true;
}

void DeferredEvent::Deliver() {
  win::LONG value = 0;
  {
    AutoExclusiveAccess guard(lock_);
    if (fired_ || pending_count_.GetValue() != 1)
      return;
    fired_ = true;
    if (fire_under_lock_) {
      Fire(captured_value_);
      return;
    }
    value = captured_value_;
  }
  Fire(value);
}

void DeferredEvent::Release() {
  AutoExclusiveAccess guard(lock_);
  if (pending_count_.Decrement() == 0) {
    pending_ = false;
    OnReleased();
  }
}

bool DeferredEvent::IsPending() const {
  AutoExclusiveAccess guard(lock_);
  return pending_;
}

AutoDeferredEvent::~AutoDeferredEvent() {
  if (!event_)
    return;
  event_->Deliver();
  event_->Release();
}

void AutoDeferredEvent::Assign(DeferredEvent* event) {
  if (event_ && event_ != event) {
    event_->Release();
    event_ = nullptr;
  }
  if (event_ == event) {
    // Armed once already: the latest values are captured by arming again.
    event_->Release();
    event_ = nullptr;
  }
  if (event->Arm())
    event_ = event;
}
