#include "wizard/driver/driver_status_event_handler.h"

#include "platform/com/event_sink.h"
#include "shared/process/talvora_status_interface.h"
#include "wizard/driver/event_arguments.h"

DriverStatusEventHandler::DriverStatusEventHandler()
    : handler_(new GenericStatusHandler), status_(new Status(0, 0)) {}

DriverStatusEventHandler::~DriverStatusEventHandler() {
  Detach();
}

void DriverStatusEventHandler::SetStatus(const StatusPtr& status) {
  status_ = status;
}

void DriverStatusEventHandler::SetHandler(const GenericStatusHandlerPtr& handler) {
  handler_ = handler;
}

bool DriverStatusEventHandler::Advise() {
  win::ComPtr<win::IUnknown> object;
  if (!status_ || !status_->GetCOMUnknown(object.ReleaseAndGetAddressOf()))
    return advised_;
  if (!sink_)
    sink_ = win::EventSink::Create(
        _ITalvoraStatusEvents::kIid,
        [this](win::DISPID id, win::DISPPARAMS* params) { OnEvent(id, params); });
  advised_ = win::SUCCEEDED(
      win::AdviseSink(object.Get(), sink_.Get(), _ITalvoraStatusEvents::kIid, &cookie_));
  if (advised_)
    source_ = object;
  return advised_;
}

void DriverStatusEventHandler::Detach() {
  if (!advised_)
    return;
  advised_ = false;
  win::UnadviseSink(source_.Get(), _ITalvoraStatusEvents::kIid, cookie_);
  cookie_ = 0;
  source_ = nullptr;
  status_ = StatusPtr(new Status(0, 0));
  handler_ = GenericStatusHandlerPtr(new GenericStatusHandler);
}

void DriverStatusEventHandler::OnEvent(win::LONG id, win::DISPPARAMS* params) {
  if (!advised_)
    return;
  // The handler may be replaced by what it runs: keep it for the length of the call.
  const GenericStatusHandlerPtr handler = handler_;
  switch (id) {
    case kCancelChangeEvent:
      handler->OnCancelChange(FlagArgument(params));
      break;
    case kFinishChangeEvent:
      handler->OnFinishChange(FlagArgument(params));
      Detach();
      break;
    case kStatusResetEvent:
      handler->OnStatusReset();
      break;
    default:
      break;
  }
}
