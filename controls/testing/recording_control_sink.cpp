/*
 * Turns control events into text lines. The sink's callback formats the dispatch id and arguments,
 * appends the line to events, and then fills an edit event's out string if edit_answer is set.
 */
#include "controls/testing/recording_control_sink.h"

#include <utility>

#include "controls/module/talvora_controls_interfaces.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace {

// A by-reference string is written as "&" instead of its content; types other than strings are
// read through lVal.
std::string Text(const win::VARIANT& argument) {
  switch (argument.vt) {
    case win::VT_BSTR:
      return win::BstrToAnsi(argument.bstrVal).value_or("?");
    case win::VT_BYREF | win::VT_BSTR:
      return "&";
    default:
      return std::to_string(argument.lVal);
  }
}

}  // namespace

// The callback captures this, so the recorder must outlive any event the sink can receive.
RecordingControlSink::RecordingControlSink()
    : sink_(win::EventSink::Create(DIID__ITalvoraControlEvents,
                                   [this](win::DISPID id, win::DISPPARAMS* params) {
                                     std::string line = std::to_string(id);
                                     // DISPPARAMS holds arguments in reverse: of two, rgvarg[1] is
                                     // written first and rgvarg[0] last.
                                     for (win::UINT i = params->cArgs; i > 0; --i)
                                       line += " " + Text(params->rgvarg[i - 1]);
                                     events.push_back(line);
                                     const win::VARIANT& last = params->rgvarg[0];
                                     if (edit_answer && params->cArgs != 0 &&
                                         last.vt == (win::VT_BYREF | win::VT_BSTR))
                                       *last.pbstrVal = win::AnsiToBstr(*edit_answer);
                                   })) {}

win::IUnknown* RecordingControlSink::GetSink() const {
  return sink_.Get();
}

std::vector<std::string> RecordingControlSink::Take() {
  return std::exchange(events, {});
}
