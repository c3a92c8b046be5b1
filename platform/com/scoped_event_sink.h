// The IUnknown and IDispatch parts of a sink of the dispatch events `Events` that lives in its
// owner's scope rather than by its count: it answers IUnknown, IDispatch and `Events`, counts
// nothing and has no type information. The owner writes Invoke.
#ifndef PLATFORM_COM_SCOPED_EVENT_SINK_H_
#define PLATFORM_COM_SCOPED_EVENT_SINK_H_

#include "platform/com/dispatch.h"

namespace win {

template <class Events>
class ScopedEventSink : public Events {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object)
      return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == Events::kIid) {
      *object = static_cast<Events*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count)
      return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info)
      *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }

 protected:
  ~ScopedEventSink() = default;
};

}  // namespace win

#endif  // PLATFORM_COM_SCOPED_EVENT_SINK_H_
