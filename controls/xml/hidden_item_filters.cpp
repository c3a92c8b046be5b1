/*
 * Tries the filters in turn against an item's element values until one matches.
 */
#include "controls/xml/hidden_item_filters.h"

#include "controls/xml/xml_control_item.h"

namespace XMLControl {

bool HiddenItemFilters::Matches(const XMLControlItemBase& item) const {
  for (const std::string& filter : filters_) {
    // "Path\C:\x" gives "Path" and "C:\x"; without a backslash, substr takes the whole filter.
    std::size_t cut = filter.find('\\');
    std::string element = filter.substr(0, cut);
    std::string value = cut == std::string::npos ? std::string() : filter.substr(cut + 1);
    if (item.GetValue(element) == value) {
      return true;
    }
  }
  return false;
}

}  // namespace XMLControl
