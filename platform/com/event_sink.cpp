#include "platform/com/event_sink.h"

#include "platform/com/variant.h"

namespace win {

namespace {

// The connection point of `container` for the `events` interface.
HRESULT FindPoint(IUnknown* container, REFIID events, ComPtr<IConnectionPoint>* point) {
  ComPtr<IConnectionPointContainer> points;
  HRESULT hr =
      container->QueryInterface(IID_IConnectionPointContainer, points.ReleaseAndGetVoidAddressOf());
  if (FAILED(hr))
    return hr;
  return points->FindConnectionPoint(events, point->ReleaseAndGetAddressOf());
}

}  // namespace

HRESULT AdviseSink(IUnknown* container, IUnknown* sink, REFIID events, DWORD* cookie) {
  if (!container || !sink || !cookie)
    return E_POINTER;
  ComPtr<IConnectionPoint> point;
  HRESULT hr = FindPoint(container, events, &point);
  if (FAILED(hr))
    return hr;
  return point->Advise(sink, cookie);
}

HRESULT UnadviseSink(IUnknown* container, REFIID events, DWORD cookie) {
  if (!container)
    return E_POINTER;
  ComPtr<IConnectionPoint> point;
  HRESULT hr = FindPoint(container, events, &point);
  if (FAILED(hr))
    return hr;
  return point->Unadvise(cookie);
}

LONG LongArgument(const DISPPARAMS* params) {
  if (!params || params->cArgs < 1 || !params->rgvarg)
    return 0;
  ScopedVariant value;
  if (FAILED(VariantChangeType(value.Get(), &params->rgvarg[0], 0, VT_I4)))
    return 0;
  return value->lVal;
}

ComPtr<EventSink> EventSink::Create(REFIID events, Handler handler) {
  return ComPtr<EventSink>(new EventSink(events, std::move(handler)));
}

HRESULT EventSink::QueryInterface(REFIID iid, void** object) {
  if (!object)
    return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == events_) {
    AddRef();
    *object = static_cast<IDispatch*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG EventSink::AddRef() {
  return references_.fetch_add(1) + 1;
}

ULONG EventSink::Release() {
  ULONG count = references_.fetch_sub(1) - 1;
  if (count == 0)
    delete this;
  return count;
}

HRESULT EventSink::GetTypeInfoCount(UINT* count) {
  if (!count)
    return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT EventSink::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info)
    *info = nullptr;
  return DISP_E_BADINDEX;
}

HRESULT EventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  return DISP_E_UNKNOWNNAME;
}

HRESULT
EventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (handler_)
    handler_(id, params ? params : &none);
  return S_OK;
}

}  // namespace win
