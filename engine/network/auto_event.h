// An unnamed auto-reset event owned by its object: created not signalled, closed with it.
#ifndef ENGINE_NETWORK_AUTO_EVENT_H_
#define ENGINE_NETWORK_AUTO_EVENT_H_

#include "platform/win/types.h"

class AutoEvent {
 public:
  AutoEvent();
  AutoEvent(const AutoEvent&) = delete;
  AutoEvent& operator=(const AutoEvent&) = delete;
  ~AutoEvent();

  void Set();
  win::HANDLE Get() const { return handle_; }
  operator win::HANDLE() const { return handle_; }

 private:
  win::HANDLE handle_;
};

#endif  // ENGINE_NETWORK_AUTO_EVENT_H_
