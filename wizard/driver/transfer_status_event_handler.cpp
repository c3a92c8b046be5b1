/*
 * Relays a status object's events as messages posted to a window. The constructor builds the sink
 * once, and Advise connects it to a source, keeping the source and the cookie that Unadvise needs
 * to disconnect. A null source_ marks the state without a connection.
 */
#include "wizard/driver/transfer_status_event_handler.h"

#include "platform/com/event_sink.h"
#include "platform/win/message.h"
#include "shared/process/talvora_status_interface.h"
#include "wizard/driver/event_arguments.h"

TransferStatusEventHandler::TransferStatusEventHandler(win::HWND window)
    : window_(window),
      sink_(win::EventSink::Create(
          _ITalvoraStatusEvents::kIid,
          [this](win::DISPID id, win::DISPPARAMS* params) {
            switch (id) {
              case kCancelChangeEvent:
                // Posting returns at once, so the event's caller does not wait for the window to
                // handle the message.
                win::PostMessage(window_, kCancelChangeMessage,
                                 static_cast<win::WPARAM>(win::LongArgument(params)), 0);
                break;
              case kFinishChangeEvent:
                win::PostMessage(window_, kFinishChangeMessage,
                                 static_cast<win::WPARAM>(win::LongArgument(params)), 0);
                break;
              case kStatusResetEvent:
                win::PostMessage(window_, kStatusResetMessage, 0, 0);
                break;
              default:
                break;
            }
          })) {}

TransferStatusEventHandler::~TransferStatusEventHandler() {
  Unadvise();
}

bool TransferStatusEventHandler::Advise(win::IUnknown* status) {
  // There is room for one cookie, so an earlier connection ends first; a failed Advise therefore
  // leaves none.
  Unadvise();
  if (!status ||
      win::FAILED(win::AdviseSink(status, sink_.Get(), _ITalvoraStatusEvents::kIid, &cookie_)))
    return false;
  source_ = status;
  return true;
}

void TransferStatusEventHandler::Unadvise() {
  if (!source_)
    return;
  win::UnadviseSink(source_.Get(), _ITalvoraStatusEvents::kIid, cookie_);
  cookie_ = 0;
  source_ = nullptr;
}
