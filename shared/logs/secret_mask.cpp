/*
 * Masks a line in two passes, element texts first and then the values after switches. A plain scan
 * comes before them, so a line with neither the word nor a lone /S is returned without running a
 * regex.
 */
#include "shared/logs/secret_mask.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
// GCC 12 with -fsanitize=address,undefined reports a false maybe-uninitialized std::function
// inside the instantiated <regex> matchers of this file.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>

namespace {

constexpr char kMask[] = "********";

// `word` must be lower case, since only the characters of `text` are lowered.
bool Holds(std::string_view text, std::string_view word) {
  return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         }) != text.end();
}

// A "/S" or "-S" switch standing alone before a value.
bool HoldsShortSwitch(std::string_view text) {
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    if ((text[i] == '/' || text[i] == '-') && (text[i + 1] == 's' || text[i + 1] == 'S') &&
        (text[i + 2] == ' ' || text[i + 2] == ':') &&
        (i == 0 || text[i - 1] == ' ' || text[i - 1] == '"'))
      return true;
  }
  return false;
}

}  // namespace

std::string MaskSecrets(const std::string& text) {
  const bool password = Holds(text, "password");
  if (!password && !HoldsShortSwitch(text))
    return text;
  // Group 1 is the whole opening tag and is put back. The match stops at the next '<', which keeps
  // the closing tag; an empty element gets the mask too.
  static const std::regex kElement(R"((<([\w.-]+:)?[\w.-]*password[\w.-]*(\s[^>]*)?>)[^<]*)",
                                   std::regex::icase);
  // A quoted value is taken up to its closing quote, blanks included.
  static const std::regex kSwitch(R"(((^|[\s"])[/-](password|s)(\s+|[:=]))("[^"]*"|[^\s"]+))",
                                  std::regex::icase);
  std::string masked =
      password ? std::regex_replace(text, kElement, std::string("$1") + kMask) : text;
  return std::regex_replace(masked, kSwitch, std::string("$1") + kMask);
}
