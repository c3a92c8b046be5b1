#include "servers/status/deferred_event.h"

DeferredEvent::DeferredEvent(ExclusiveAccess* shared_lock)
    : fire_under_lock_(shared_lock != nullptr), lock_(shared_lock ? shared_lock : &own_lock_) {}

bool DeferredEvent::Arm() {
  AutoExclusiveAccess guard(lock_);
  if (!Capture())
    return false;
  pending_ = true;
  pending_count_.Increment();
  return true;
}

void DeferredEvent::Recapture() {
  AutoExclusiveAccess guard(lock_);
  Capture();
}

void DeferredEvent::Release() {
  AutoExclusiveAccess guard(lock_);
  if (pending_count_.Decrement() > 0)
    return;
  if (fire_under_lock_) {
    Fire(captured_value_);
  } else if (delivering_) {
    // The thread delivering now fires again, with the values this arm captured.
    deliver_again_ = true;
    return;
  } else {
    DeliverLatest();
  }
  if (pending_count_.GetValue() == 0) {
    pending_ = false;
    OnReleased();
  }
}

void DeferredEvent::DeliverLatest() {
  delivering_ = true;
  do {
    deliver_again_ = false;
    const win::LONG value = captured_value_;
    lock_->Unlock();
    Fire(value);
    lock_->Lock();
  } while (deliver_again_);
  delivering_ = false;
}

bool DeferredEvent::IsPending() const {
  AutoExclusiveAccess guard(lock_);
  return pending_;
}

AutoDeferredEvent::~AutoDeferredEvent() {
  if (event_)
    event_->Release();
}

void AutoDeferredEvent::Assign(DeferredEvent* event) {
  if (event_ == event) {
    event->Recapture();
    return;
  }
  if (event_)
    event_->Release();
  event_ = event->Arm() ? event : nullptr;
}
