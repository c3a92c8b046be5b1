/*
 * Formats each control event as one text line and appends it to events, in the order the calls
 * arrive. Flags are written as 1 or 0. The edit event alone returns something to the caller, the
 * text in edit_answer, which stays set for later edits.
 */
#include "controls/testing/recording_event_handler.h"

#include <utility>

std::optional<std::string> RecordingEventHandler::EditEvent(const std::string&,
                                                            const std::string& element_name) {
  // The request text is left out of the line: an edit of Size gives "Edit(Size)".
  events.push_back("Edit(" + element_name + ")");
  return edit_answer;
}

void RecordingEventHandler::HilitedEvent(const std::string& parent_path,
                                         const std::string& item_name,
                                         bool hilited) {
  events.push_back("Hilited(" + parent_path + "," + item_name + "," + (hilited ? "1" : "0") + ")");
}

void RecordingEventHandler::SelectedEvent(const std::string& parent_path,
                                          const std::string& item_name,
                                          bool selected) {
  events.push_back("Selected(" + parent_path + "," + item_name + "," + (selected ? "1" : "0") +
                   ")");
}

void RecordingEventHandler::EnumeratedEvent(const std::string& parent_path,
                                            const std::string& item_name) {
  events.push_back("Enumerated(" + parent_path + "," + item_name + ")");
}

void RecordingEventHandler::FocusEvent(bool focused) {
  events.push_back(std::string("Focus(") + (focused ? "1" : "0") + ")");
}

std::vector<std::string> RecordingEventHandler::Take() {
  // Leaves events empty, so the next call returns just what came after this one.
  return std::exchange(events, {});
}
