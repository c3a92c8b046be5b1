// The filters that hide a control's items: each an element name, a backslash and the element
// value that hides an item.
#ifndef CONTROLS_XML_HIDDEN_ITEM_FILTERS_H_
#define CONTROLS_XML_HIDDEN_ITEM_FILTERS_H_

#include <set>
#include <string>

namespace XMLControl {

class XMLControlItemBase;

class HiddenItemFilters {
 public:
  void Add(const std::string& filter) { filters_.insert(filter); }
  void Remove(const std::string& filter) { filters_.erase(filter); }
  // In byte-wise order.
  const std::set<std::string>& GetFilters() const { return filters_; }

  // Whether a filter matches `item`: the value of its element equals the filter's value exactly,
  // a filter without a value matching empty or missing values. Only the first backslash
  // separates, so a value may hold a path.
  bool Matches(const XMLControlItemBase& item) const;

 private:
  std::set<std::string> filters_;
};

}  // namespace XMLControl

#endif  // CONTROLS_XML_HIDDEN_ITEM_FILTERS_H_
