// List functions: a text split at separators, or a multi-string value given as hexadecimal byte
// text, written as the values "0", "1", ... of a sub-key cleared first.
#include <string>
#include <string_view>
#include <vector>

#include "extensions/common/result_channel.h"
#include "extensions/common/script_export.h"
#include "extensions/scriptext/hex_bytes.h"

namespace {

// Runs of separators count as one; no empty items.
std::vector<std::string> Split(std::string_view text, std::string_view separators) {
  // The last item has no separator after it: end is npos, and substr cuts the oversized length at
  // the end of the text. The next search then starts from npos and finds nothing, which ends the
  // loop. "a,,b" split at "," gives "a" and "b".
  std::vector<std::string> items;
  size_t start = 0;
  while ((start = text.find_first_not_of(separators, start)) != std::string_view::npos) {
    size_t end = text.find_first_of(separators, start);
    items.emplace_back(text.substr(start, end - start));
    start = end;
  }
  return items;
}

// Names count up from "0" without gaps. An empty list writes nothing and still returns 0.
int WriteList(const char* sub_key, const std::vector<std::string>& items) {
  for (size_t i = 0; i < items.size(); ++i)
    extension::WriteResult(sub_key, std::to_string(i), items[i]);
  return 0;
}

// The old list goes before the argument is looked at, so a call with an empty text just clears it
// and returns 1. A text made only of separators also leaves no list, but returns 0.
int BreakOut(const char* argument, std::string_view separators) {
  extension::DeleteResult("KYVList");
  if (!argument || !*argument)
    return 1;
  return WriteList("KYVList", Split(argument, separators));
}

}  // namespace

// Quotes and brackets are separators like the comma, not grouping: (a,"b c");d gives "a", "b c"
// and "d", and a comma between quotes would still split.
KYV_SCRIPT_EXPORT int BreakOutList(const char* list) {
  return BreakOut(list, ",;\"()");
}

KYV_SCRIPT_EXPORT int BreakOutListSpaces(const char* list) {
  return BreakOut(list, " ");
}

KYV_SCRIPT_EXPORT int BreakOutListVertical(const char* list) {
  return BreakOut(list, "|");
}

KYV_SCRIPT_EXPORT int BreakOutListPeriod(const char* list) {
  return BreakOut(list, ".");
}

KYV_SCRIPT_EXPORT int BreakOutListFwdSlash(const char* list) {
  return BreakOut(list, "/");
}

KYV_SCRIPT_EXPORT int ConvertMultiStringToString(const char* hex_text) {
  extension::DeleteResult("KYVMultiString");
  if (!hex_text || !*hex_text)
    return 1;
  std::string bytes = extension::HexBytes(hex_text);
  std::vector<std::string> items;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\0', start);
    // An empty item marks the end of a multi-string: the bytes of "ab", null, "c", null, null give
    // "ab" and "c", and the search from position 5 finds its null at once.
    if (end == start)
      break;
    items.push_back(bytes.substr(start, end - start));
    // A last item without its null is kept, then the loop ends; adding 1 to npos would wrap to 0
    // and start over.
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return WriteList("KYVMultiString", items);
}
