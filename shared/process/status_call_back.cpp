#include "shared/process/status_call_back.h"

#include "platform/com/com_ptr.h"
#include "platform/com/connection_point.h"
#include "platform/com/variant.h"

namespace {

bool FlagArgument(const win::DISPPARAMS* params) {
  if (!params || params->cArgs < 1)
    return false;
  win::ScopedVariant value;
  if (win::FAILED(win::VariantChangeType(value.Get(), &params->rgvarg[0], 0, win::VT_I4)))
    return false;
  return value->lVal != 0;
}

}  // namespace

StatusCallBack::StatusCallBack(ITalvoraStatus* status) : status_(status) {}

StatusCallBack::~StatusCallBack() {
  if (!advised_)
    return;
  win::ComPtr<win::IConnectionPointContainer> container;
  win::ComPtr<win::IConnectionPoint> point;
  if (win::SUCCEEDED(status_->QueryInterface(win::IID_IConnectionPointContainer,
                                             container.ReleaseAndGetVoidAddressOf())) &&
      win::SUCCEEDED(container->FindConnectionPoint(_ITalvoraStatusEvents::kIid,
                                                    point.ReleaseAndGetAddressOf())))
    point->Unadvise(cookie_);
}

bool StatusCallBack::Advise() {
  win::LONG cancelled = 0;
  win::LONG finished = 0;
  if (win::FAILED(status_->get_Cancelled(&cancelled)) ||
      win::FAILED(status_->get_Finished(&finished))) {
    cancelled_ = false;
    finished_ = false;
    return false;
  }
  cancelled_ = cancelled != 0;
  finished_ = finished != 0;
  win::ComPtr<win::IConnectionPointContainer> container;
  win::ComPtr<win::IConnectionPoint> point;
  advised_ = win::SUCCEEDED(status_->QueryInterface(win::IID_IConnectionPointContainer,
                                                    container.ReleaseAndGetVoidAddressOf())) &&
             win::SUCCEEDED(container->FindConnectionPoint(_ITalvoraStatusEvents::kIid,
                                                           point.ReleaseAndGetAddressOf())) &&
             win::SUCCEEDED(point->Advise(static_cast<_ITalvoraStatusEvents*>(this), &cookie_));
  return advised_;
}

win::HRESULT StatusCallBack::Invoke(win::DISPID id,
                                    win::REFIID,
                                    win::LCID,
                                    win::WORD,
                                    win::DISPPARAMS* params,
                                    win::VARIANT*,
                                    win::EXCEPINFO*,
                                    win::UINT*) {
  switch (id) {
    case kCancelChangeEvent:
      cancelled_ = FlagArgument(params);
      break;
    case kFinishChangeEvent:
      finished_ = FlagArgument(params);
      break;
    case kStatusResetEvent:
      cancelled_ = false;
      finished_ = false;
      break;
    default:
      break;
  }
  return win::S_OK;
}
