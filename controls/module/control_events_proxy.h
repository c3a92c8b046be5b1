// CProxy_ITalvoraControlEvents: fires the five control events at the sinks advised on a
// control's connection point, each by IDispatch::Invoke with its arguments last first. Sinks are
// taken as connected when firing begins, in connection order.
#ifndef CONTROLS_MODULE_CONTROL_EVENTS_PROXY_H_
#define CONTROLS_MODULE_CONTROL_EVENTS_PROXY_H_

#include <optional>
#include <string>

#include "platform/com/connection_point.h"

class CProxy_ITalvoraControlEvents {
 public:
  explicit CProxy_ITalvoraControlEvents(win::ConnectionPoint& point) : point_(point) {}

  // Each sink may change the request in its out argument; the first that leaves a text ends the
  // firing, and that text is the answer. Nothing when no sink left one.
  std::optional<std::string> Fire_EditEvent(const std::string& request,
                                            const std::string& edit_element);
  void Fire_HilitedEvent(const std::string& parent_path, const std::string& item_name, long flag);
  void Fire_SelectedEvent(const std::string& parent_path, const std::string& item_name, long flag);
  void Fire_EnumeratedEvent(const std::string& parent_path, const std::string& item_name);
  void Fire_FocusEvent(long flag);

 private:
  // An event of an item and a flag.
  void FireItemFlag(win::DISPID id,
                    const std::string& parent_path,
                    const std::string& item_name,
                    long flag);

  win::ConnectionPoint& point_;
};

#endif  // CONTROLS_MODULE_CONTROL_EVENTS_PROXY_H_
