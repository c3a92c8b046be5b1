// An unnamed event owned by its object: auto-reset unless asked, created not signalled, closed
// with it.
#ifndef ENGINE_NETWORK_OWNED_EVENT_H_
#define ENGINE_NETWORK_OWNED_EVENT_H_

#include "platform/win/types.h"

class OwnedEvent {
 public:
  explicit OwnedEvent(bool manual_reset = false);
  OwnedEvent(const OwnedEvent&) = delete;
  OwnedEvent& operator=(const OwnedEvent&) = delete;
  ~OwnedEvent();

  void Set();
  win::HANDLE Get() const { return handle_; }
  operator win::HANDLE() const { return handle_; }

 private:
  win::HANDLE handle_;
};

#endif  // ENGINE_NETWORK_OWNED_EVENT_H_
