// An event whose delivery waits until the change that armed it has left the owner's data lock.
// Concurrent arms are merged: the last holder to let go delivers once, with the values captured
// by the latest arm, so whatever the interleaving the sinks end up having heard the final state.
#ifndef SERVERS_STATUS_DEFERRED_EVENT_H_
#define SERVERS_STATUS_DEFERRED_EVENT_H_

#include "platform/win/types.h"
#include "shared/memory/counter.h"
#include "shared/memory/exclusive_access.h"

class DeferredEvent {
 public:
  // With a shared lock (the owner's notification lock) capture and delivery both run under it, so
  // two deliveries never overlap. Without one the event keeps its state under a lock of its own
  // and delivers after leaving it; a holder that lets go while another thread is delivering
  // leaves the delivery of its values to that thread.
  explicit DeferredEvent(ExclusiveAccess* shared_lock = nullptr);
  DeferredEvent(const DeferredEvent&) = delete;
  DeferredEvent& operator=(const DeferredEvent&) = delete;
  virtual ~DeferredEvent() = default;

  // Captures the values to carry and takes one arm; true when the event is now pending.
  bool Arm();
  // Captures the values again for an arm already held.
  void Recapture();
  // Lets go of one arm; letting go of the last one delivers the latest captured values.
  void Release();
  // True from the first arm until the delivery for the last one has been made.
  bool IsPending() const;

 protected:
  // Copies what the event will carry; false when the event is not to be armed. Runs under the
  // event's lock.
  virtual bool Capture() { return true; }
  // Delivers `value`, the value the last Capture stored with SetCapturedValue.
  virtual void Fire(win::LONG /*value*/) {}
  virtual void OnReleased() {}

  void SetCapturedValue(win::LONG value) { captured_value_ = value; }

 private:
  // Under the lock, with no arm left: delivers until no arm came back while delivering.
  void DeliverLatest();

  bool pending_ = false;
  bool delivering_ = false;
  bool deliver_again_ = false;
  Counter pending_count_;
  win::LONG captured_value_ = 0;
  bool fire_under_lock_;
  ExclusiveAccess* lock_;
  VirtualExclusiveAccess<CriticalSection> own_lock_;
};

// Holds one armed event for the length of a scope and lets go of it at the end.
class AutoDeferredEvent {
 public:
  AutoDeferredEvent() = default;
  AutoDeferredEvent(const AutoDeferredEvent&) = delete;
  AutoDeferredEvent& operator=(const AutoDeferredEvent&) = delete;
  ~AutoDeferredEvent();

  // Arms `event` and holds it; holding it already, captures the latest values again.
  void Assign(DeferredEvent* event);

 private:
  DeferredEvent* event_ = nullptr;
};

#endif  // SERVERS_STATUS_DEFERRED_EVENT_H_
