// ExecutorEventHandler: the engine's receiver of a script's events. Bound to one executor, it
// turns each event into one command (or a small handler of its own), runs it, and hands the
// script a number or a text. It lives on the stack of the code that runs one script function;
// an EventSinkAdviseScope connects it to the script object for that call.
#ifndef ENGINE_EXECUTOR_EXECUTOR_EVENT_HANDLER_H_
#define ENGINE_EXECUTOR_EXECUTOR_EVENT_HANDLER_H_

#include "platform/com/com_ptr.h"
#include "platform/com/scoped_event_sink.h"
#include "script/server/script_interfaces.h"

class ExecutorThread;

// The handler is not counted: it lives exactly as long as its scope.
class ExecutorEventHandler : public win::ScopedEventSink<kyvscript::IScriptEvents> {
 public:
  static constexpr win::DWORD kUnadvisedCookie = 0xFEFEFEFE;

  explicit ExecutorEventHandler(ExecutorThread* executor) : executor_(executor) {}
  ExecutorEventHandler(const ExecutorEventHandler&) = delete;
  ExecutorEventHandler& operator=(const ExecutorEventHandler&) = delete;
  virtual ~ExecutorEventHandler() = default;

  // Runs the handler of the event's row of the sink map and stores its answer in `result`; an
  // event without a handler leaves `result` untouched. Always S_OK.
  win::HRESULT Invoke(win::DISPID id,
                      win::REFIID iid,
                      win::LCID locale,
                      win::WORD flags,
                      win::DISPPARAMS* params,
                      win::VARIANT* result,
                      win::EXCEPINFO* exception,
                      win::UINT* argument_error) override;

  ExecutorThread* GetExecutor() const { return executor_; }
  win::DWORD GetCookie() const { return cookie_; }

 private:
  friend class EventSinkAdviseScope;

  win::DWORD cookie_ = kUnadvisedCookie;
  ExecutorThread* executor_;
};

// Advises the handler on the script object's event connection point; at its end, when the advise
// succeeded, unadvises and puts the unadvised cookie back. A failed advise leaves the scope inert.
class EventSinkAdviseScope {
 public:
  EventSinkAdviseScope(ExecutorEventHandler& handler, win::IUnknown* script);
  ~EventSinkAdviseScope();
  EventSinkAdviseScope(const EventSinkAdviseScope&) = delete;
  EventSinkAdviseScope& operator=(const EventSinkAdviseScope&) = delete;

  bool IsAdvised() const { return advised_; }

 private:
  ExecutorEventHandler& handler_;
  win::ComPtr<win::IUnknown> script_;
  bool advised_ = false;
};

#endif  // ENGINE_EXECUTOR_EXECUTOR_EVENT_HANDLER_H_
