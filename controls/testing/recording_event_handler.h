// RecordingEventHandler: an XMLControl::EventHandler that writes down each event as a line
// ("Selected(path,name,1)") and answers edit events with a text the test sets.
#ifndef CONTROLS_TESTING_RECORDING_EVENT_HANDLER_H_
#define CONTROLS_TESTING_RECORDING_EVENT_HANDLER_H_

#include <optional>
#include <string>
#include <vector>

#include "controls/xml/event_handler.h"

class RecordingEventHandler : public XMLControl::EventHandler {
 public:
  std::optional<std::string> EditEvent(const std::string& request,
                                       const std::string& element_name) override;
  void HilitedEvent(const std::string& parent_path,
                    const std::string& item_name,
                    bool hilited) override;
  void SelectedEvent(const std::string& parent_path,
                     const std::string& item_name,
                     bool selected) override;
  void EnumeratedEvent(const std::string& parent_path, const std::string& item_name) override;
  void FocusEvent(bool focused) override;

  // The events so far; Take also forgets them.
  std::vector<std::string> Take();

  std::vector<std::string> events;
  // What EditEvent answers.
  std::optional<std::string> edit_answer;
};

#endif  // CONTROLS_TESTING_RECORDING_EVENT_HANDLER_H_
