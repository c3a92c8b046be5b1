/*
 * Splits packed script arguments from the left and leaves the remainder in the last part: "a;b;c"
 * with a count of 2 gives "a" and "b;c".
 */
#include "extensions/scriptext/argument_list.h"

#include <string_view>

namespace extension {

std::vector<std::string> SplitArguments(const char* text, size_t count) {
  std::vector<std::string> parts;
  std::string_view rest(text ? text : "");
  while (parts.size() + 1 < count) {
    size_t end = rest.find(';');
    if (end == std::string_view::npos)
      break;
    parts.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  parts.emplace_back(rest);
  parts.resize(count);
  return parts;
}

}  // namespace extension
