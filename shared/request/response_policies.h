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

#endif  // SHARED_REQUEST_RESPONSE_POLICIES_H_
