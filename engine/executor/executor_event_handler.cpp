/*
 * Answers script events by looking up the dispatch id in the sink map, running the row's handler
 * and turning its answer into a VARIANT. EventSinkAdviseScope connects the handler to a script for
 * the scope's lifetime, keeping the connection cookie in the handler itself.
 */
#include "engine/executor/executor_event_handler.h"

#include "engine/executor/event_sink_map.h"
#include "platform/com/bstr.h"
#include "platform/com/event_sink.h"
#include "platform/com/variant.h"

win::HRESULT ExecutorEventHandler::Invoke(win::DISPID id,
                                          win::REFIID,
                                          win::LCID,
                                          win::WORD,
                                          win::DISPPARAMS* params,
                                          win::VARIANT* result,
                                          win::EXCEPINFO*,
                                          win::UINT*) {
  for (const EventSinkEntry* entry = GetEventSinkMap(); entry->id != 0; ++entry) {
    if (entry->id != id || *entry->iid != kyvscript::IScriptEvents::kIid)
      continue;
    if (!entry->handler)
      return win::S_OK;
    win::DISPPARAMS empty{};
    EventResult answer = entry->handler(*this, EventArguments(params ? params : &empty));
    // A caller that wants no result still gets the handler's effects.
    if (!result)
      return win::S_OK;
    // Releases what the variant held before it is overwritten, so the caller must pass an
    // initialized one.
    win::VariantClear(result);
    if (answer.is_text) {
      result->vt = win::VT_BSTR;
      result->bstrVal = win::AnsiToBstr(answer.text);
    } else {
      result->vt = win::VT_I4;
      result->lVal = answer.number;
    }
    return win::S_OK;
  }
  return win::S_OK;
}

EventSinkAdviseScope::EventSinkAdviseScope(ExecutorEventHandler& handler, win::IUnknown* script)
    : handler_(handler), script_(script) {
  advised_ =
      script && win::AdviseSink(script, static_cast<kyvscript::IScriptEvents*>(&handler),
                                kyvscript::IScriptEvents::kIid, &handler.cookie_) == win::S_OK;
}

EventSinkAdviseScope::~EventSinkAdviseScope() {
  if (!advised_)
    return;
  win::UnadviseSink(script_.Get(), kyvscript::IScriptEvents::kIid, handler_.cookie_);
  // Reset only after the disconnect, which needs the cookie.
  handler_.cookie_ = ExecutorEventHandler::kUnadvisedCookie;
}
