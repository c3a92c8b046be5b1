// RecordingControlSink: an event sink for a control's _ITalvoraControlEvents that writes each
// event down as a line, its dispatch id and its arguments in order ("3 Disks D: 1"), and answers
// edit events with a text the test sets.
#ifndef CONTROLS_TESTING_RECORDING_CONTROL_SINK_H_
#define CONTROLS_TESTING_RECORDING_CONTROL_SINK_H_

#include <optional>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/event_sink.h"

class RecordingControlSink {
 public:
  RecordingControlSink();

  // The sink to advise.
  win::IUnknown* GetSink() const;
  // The events so far; Take also forgets them.
  std::vector<std::string> Take();

  std::vector<std::string> events;
  // What the edit event leaves in its out argument; nothing leaves it empty.
  std::optional<std::string> edit_answer;

 private:
  win::ComPtr<win::EventSink> sink_;
};

#endif  // CONTROLS_TESTING_RECORDING_CONTROL_SINK_H_
