// Listens to a status object's events and keeps its cancelled and finished flags, so a caller can
// read them without asking the object.
#ifndef SHARED_PROCESS_STATUS_CALL_BACK_H_
#define SHARED_PROCESS_STATUS_CALL_BACK_H_

#include <atomic>

#include "platform/com/scoped_event_sink.h"
#include "shared/process/talvora_status_interface.h"

// Lives inside its owner and is not counted: it unadvises before it goes.
class StatusCallBack : public win::ScopedEventSink<_ITalvoraStatusEvents> {
 public:
  explicit StatusCallBack(ITalvoraStatus* status);
  StatusCallBack(const StatusCallBack&) = delete;
  StatusCallBack& operator=(const StatusCallBack&) = delete;
  virtual ~StatusCallBack();

  // Reads the object's flags, then advises; false when either fails.
  bool Advise();
  bool IsAdvised() const { return advised_; }
  bool IsCancelled() const { return cancelled_; }
  bool IsFinished() const { return finished_; }

  // CancelChange, FinishChange and StatusReset are handled; other events are ignored.
  win::HRESULT Invoke(win::DISPID id,
                      win::REFIID iid,
                      win::LCID locale,
                      win::WORD flags,
                      win::DISPPARAMS* params,
                      win::VARIANT* result,
                      win::EXCEPINFO* exception,
                      win::UINT* argument_error) override;

 private:
  ITalvoraStatus* status_;
  std::atomic<bool> advised_{false};
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
  win::DWORD cookie_ = 0;
};

#endif  // SHARED_PROCESS_STATUS_CALL_BACK_H_
