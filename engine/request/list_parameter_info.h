// The parameters of list requests: an optional item name, the icon part, and the names of the
// lists asked for, one element each.
#ifndef ENGINE_REQUEST_LIST_PARAMETER_INFO_H_
#define ENGINE_REQUEST_LIST_PARAMETER_INFO_H_

#include <set>
#include <string>

#include "engine/request/icon_format_parameter_info.h"
#include "engine/request/parameter_info.h"

class ListParameterInfo : public ParameterInfo, public IconFormatParameterInfo {
 public:
  ListParameterInfo() : ParameterInfo(0) {}

  // Reading only: the optional "ItemName", the icon part, then every further element of the body,
  // whose name is listed and whose text is ignored. Writing writes nothing.
  void Serialize(XMLArchive& archive) override;

  const std::string& GetItemName() const { return item_name_; }
  const std::set<std::string>& GetNames() const { return names_; }
  // True when no name was listed or `name` was.
  bool Contains(const std::string& name) const { return names_.empty() || names_.count(name) != 0; }

 private:
  std::string item_name_;
  std::set<std::string> names_;
};

#endif  // ENGINE_REQUEST_LIST_PARAMETER_INFO_H_
