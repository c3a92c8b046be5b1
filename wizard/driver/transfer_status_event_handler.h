// The progress page's sink for the events of a status object: each of cancel, finish and reset
// becomes a message posted to the page's window, so that the page reacts on its own thread.
#ifndef WIZARD_DRIVER_TRANSFER_STATUS_EVENT_HANDLER_H_
#define WIZARD_DRIVER_TRANSFER_STATUS_EVENT_HANDLER_H_

#include "platform/com/com_ptr.h"
#include "platform/win/types.h"

namespace win {
class EventSink;
}

class TransferStatusEventHandler {
 public:
  // wParam the cancelled flag.
  static constexpr win::UINT kCancelChangeMessage = 1855;
  // wParam the finished flag.
  static constexpr win::UINT kFinishChangeMessage = 1856;
  static constexpr win::UINT kStatusResetMessage = 1857;

  explicit TransferStatusEventHandler(win::HWND window);
  TransferStatusEventHandler(const TransferStatusEventHandler&) = delete;
  TransferStatusEventHandler& operator=(const TransferStatusEventHandler&) = delete;
  // Unadvises.
  ~TransferStatusEventHandler();

  // Advises on the status object's events; false when it cannot be advised.
  bool Advise(win::IUnknown* status);
  void Unadvise();

 private:
  win::HWND window_;
  win::DWORD cookie_ = 0;
  win::ComPtr<win::EventSink> sink_;
  win::ComPtr<win::IUnknown> source_;
};

#endif  // WIZARD_DRIVER_TRANSFER_STATUS_EVENT_HANDLER_H_
