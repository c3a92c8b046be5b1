// XMLControl::EventHandler: where a control hands what the user does; the control object turns
// each call into its ActiveX event.
#ifndef CONTROLS_XML_EVENT_HANDLER_H_
#define CONTROLS_XML_EVENT_HANDLER_H_

#include <optional>
#include <string>

namespace XMLControl {

class EventHandler {
 public:
  virtual ~EventHandler() = default;

  // A committed edit of the element `element_name`: answers a changed request, an empty text,
  // or nothing.
  virtual std::optional<std::string> EditEvent(const std::string& request,
                                               const std::string& element_name) = 0;
  virtual void HilitedEvent(const std::string& parent_path,
                            const std::string& item_name,
                            bool hilited) = 0;
  virtual void SelectedEvent(const std::string& parent_path,
                             const std::string& item_name,
                             bool selected) = 0;
  virtual void EnumeratedEvent(const std::string& parent_path, const std::string& item_name) = 0;
  virtual void FocusEvent(bool focused) = 0;
};

}  // namespace XMLControl

#endif  // CONTROLS_XML_EVENT_HANDLER_H_
