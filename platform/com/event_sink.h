// The client side of events: advising a sink on a container's connection point, and a sink that
// hands every event of a dispatch interface to a function.
#ifndef PLATFORM_COM_EVENT_SINK_H_
#define PLATFORM_COM_EVENT_SINK_H_

#include <atomic>
#include <functional>

#include "platform/com/com_ptr.h"
#include "platform/com/connection_point.h"

namespace win {

// Finds the connection point for `events` on `container` and advises `sink` on it.
HRESULT AdviseSink(IUnknown* container, IUnknown* sink, REFIID events, DWORD* cookie);
HRESULT UnadviseSink(IUnknown* container, REFIID events, DWORD cookie);

// The first argument of an event as a 4-byte integer, whatever type it came as; 0 when there is
// none or it does not convert.
LONG LongArgument(const DISPPARAMS* params);

// Answers IUnknown, IDispatch and the event interface `events`; Invoke calls the handler with
// the dispatch id and the arguments (last first) and answers S_OK.
class EventSink final : public IDispatch {
 public:
  using Handler = std::function<void(DISPID id, DISPPARAMS* params)>;

  static ComPtr<EventSink> Create(REFIID events, Handler handler);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  HRESULT Invoke(DISPID id,
                 REFIID iid,
                 LCID locale,
                 WORD flags,
                 DISPPARAMS* params,
                 VARIANT* result,
                 EXCEPINFO* exception,
                 UINT* argument_error) override;

 private:
  EventSink(REFIID events, Handler handler) : events_(events), handler_(std::move(handler)) {}
  ~EventSink() = default;

  IID events_;
  Handler handler_;
  std::atomic<ULONG> references_{0};
};

}  // namespace win

#endif  // PLATFORM_COM_EVENT_SINK_H_
