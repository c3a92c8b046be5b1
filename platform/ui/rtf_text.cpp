#include "platform/ui/rtf_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace ui {
namespace {

bool IsSkippedDestination(std::string_view word) {
  static constexpr std::string_view kSkipped[] = {
      "fonttbl",   "colortbl",     "stylesheet",        "info",    "pict",
      "header",    "footer",       "headerl",           "headerr", "footerl",
      "footerr",   "listtable",    "listoverridetable", "rsidtbl", "generator",
      "themedata", "latentstyles", "datastore",         "xmlnstbl"};
  for (std::string_view skipped : kSkipped)
    if (word == skipped)
      return true;
  return false;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

std::string RtfToText(std::string_view rtf) {
  std::string text;
  // Per open group: whether its text is dropped, and how many characters follow a \uN.
  struct Group {
    bool skipped;
    int unicode_skip;
  };
  // The outermost entry is not popped, even by a stray '}', so groups.back() is valid throughout.
  std::vector<Group> groups{{false, 1}};
  int pending_skip = 0;  // fallback characters still to drop after a \uN
  bool group_start = false;
  auto emit = [&](char c) {
    if (pending_skip > 0) {
      --pending_skip;
      return;
    }
    if (!groups.back().skipped)
      text += c;
  };
  std::size_t i = 0;
  while (i < rtf.size()) {
    char c = rtf[i];
    if (c == '{') {
      groups.push_back(groups.back());
      group_start = true;
      ++i;
      continue;
    }
    if (c == '}') {
      if (groups.size() > 1)
        groups.pop_back();
      group_start = false;
      pending_skip = 0;
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c != '\\') {
      emit(c);
      group_start = false;
      ++i;
      continue;
    }
    // A control symbol or word.
    if (++i >= rtf.size())
      break;
    char symbol = rtf[i];
    if (!std::isalpha(static_cast<unsigned char>(symbol))) {
      ++i;
      // \* as the first thing in a group drops the rest of that group.
      if (symbol == '*' && group_start) {
        groups.back().skipped = true;
      } else if (symbol == '\'') {
        // \'e9 gives the byte 14 * 16 + 9 = 233. If the first digit is not hex, neither character
        // is consumed and both are read on as ordinary input.
        int high = i < rtf.size() ? HexValue(rtf[i]) : -1;
        int low = i + 1 < rtf.size() ? HexValue(rtf[i + 1]) : -1;
        if (high >= 0 && low >= 0) {
          emit(static_cast<char>(high * 16 + low));
          i += 2;
        } else if (high >= 0) {
          ++i;  // a cut escape shows nothing
        }
      } else if (symbol == '\\' || symbol == '{' || symbol == '}') {
        emit(symbol);
      } else if (symbol == '~') {
        emit('\xA0');
      } else if (symbol == '\r' || symbol == '\n') {
        // A backslash before a line break counts as \par. In a CR LF pair the CR is taken here and
        // the LF is then dropped as a raw line break, so one break comes out.
        emit('\r');
        emit('\n');
      }
      group_start = false;
      continue;
    }
    std::size_t start = i;
    while (i < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[i])))
      ++i;
    std::string_view word = rtf.substr(start, i - start);
    bool has_number = false;
    long number = 0;
    std::size_t number_start = i;
    if (i < rtf.size() && (rtf[i] == '-' || std::isdigit(static_cast<unsigned char>(rtf[i])))) {
      ++i;
      while (i < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[i])) &&
             i - number_start < 10)
        ++i;
      while (i < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[i])))
        ++i;  // digits beyond any sensible parameter are dropped
      std::string digits(rtf.substr(number_start, std::min<std::size_t>(i - number_start, 11)));
      number = std::strtol(digits.c_str(), nullptr, 10);
      has_number = true;
    }
    if (i < rtf.size() && rtf[i] == ' ')
      ++i;  // the word's delimiter
    if (group_start && IsSkippedDestination(word)) {
      groups.back().skipped = true;
    } else if (word == "par" || word == "line") {
      emit('\r');
      emit('\n');
    } else if (word == "tab") {
      emit('\t');
    } else if (word == "uc" && has_number) {
      groups.back().unicode_skip = static_cast<int>(std::max(0L, std::min(number, 8L)));
    } else if (word == "u" && has_number) {
      emit(number >= 0 && number < 0x100 ? static_cast<char>(number) : '?');
      pending_skip = groups.back().unicode_skip;
    }
    group_start = false;
  }
  return text;
}

}  // namespace ui
