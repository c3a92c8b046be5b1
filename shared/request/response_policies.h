// What a component does with a text that no handler took.
#ifndef SHARED_REQUEST_RESPONSE_POLICIES_H_
#define SHARED_REQUEST_RESPONSE_POLICIES_H_

#include "platform/com/bstr.h"
#include "platform/com/hresult.h"

// Leaves an unhandled text unanswered.
template <class Interface>
struct NoProblem {
  static win::HRESULT ReplyUnhandled(win::BSTR /*xml*/, Interface* /*receiver*/) {
    return win::S_OK;
  }
};

// The fault reply to an unhandled request: a response named after the request's method followed
// by "Response", in the method's namespace, holding a fault of Win32 error 1 whose detail carries
// the request's method element. Empty when the text is no envelope.
win::UniqueBstr MakeUnhandledFaultReply(win::BSTR xml);

// Answers an unhandled request with that fault, sent to the receiver's ProcessXML with no
// receiver of its own. E_INVALIDARG, sending nothing, for a text that is no envelope.
template <class Interface>
struct SOAPFaultResponsePolicy {
  static win::HRESULT ReplyUnhandled(win::BSTR xml, Interface* receiver) {
    win::UniqueBstr reply = MakeUnhandledFaultReply(xml);
    if (!reply.Get())
      return win::E_INVALIDARG;
    return receiver->ProcessXML(reply.Get(), nullptr);
  }
};

#endif  // SHARED_REQUEST_RESPONSE_POLICIES_H_
