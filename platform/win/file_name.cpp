#include "platform/win/file_name.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace win {

char FoldNameChar(char c) {
  auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z')
    return static_cast<char>(u - 32);
  switch (u) {
    case 0x9A:  // s caron
    case 0x9C:  // oe
    case 0x9E:  // z caron
      return static_cast<char>(u - 16);
    case 0xFF:  // y diaeresis
      return static_cast<char>(0x9F);
    default:
      break;
  }
  if (u >= 0xE0 && u != 0xF7)
    return static_cast<char>(u - 32);
  return c;
}

std::string FoldName(std::string_view name) {
  std::string out(name);
  std::transform(out.begin(), out.end(), out.begin(), FoldNameChar);
  return out;
}

bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldNameChar(a[i]) != FoldNameChar(b[i]))
      return false;
  }
  return true;
}

bool IsForbiddenNameChar(char c) {
  auto u = static_cast<unsigned char>(c);
  return u < 32 || std::strchr("<>:\"/\\|?*", c) != nullptr;
}

bool IsReservedDeviceName(std::string_view name) {
  std::string base = FoldName(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ')
    base.pop_back();
  static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
  if (std::find(kPlain.begin(), kPlain.end(), base) != kPlain.end())
    return true;
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
         base[3] >= '1' && base[3] <= '9';
}

bool IsValidFileName(std::string_view name) {
  if (name.empty() || name.back() == '.' || name.back() == ' ')
    return false;
  if (std::any_of(name.begin(), name.end(), IsForbiddenNameChar))
    return false;
  return !IsReservedDeviceName(name);
}

bool IsShortName(std::string_view name) {
  if (name == "." || name == "..")
    return true;
  auto dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string_view::npos)
    return false;
  if (dot != std::string_view::npos && ext.empty())
    return false;
  for (char c : name.substr(0, dot == std::string_view::npos ? name.size() : dot))
    if (c == ' ' || std::strchr("+,;=[]", c))
      return false;
  for (char c : ext)
    if (c == ' ' || std::strchr("+,;=[]", c))
      return false;
  return true;
}

namespace {

bool MatchFrom(std::string_view pattern, std::string_view name) {
  // Iterative matcher with one back-tracking point for the latest '*'. As in DOS, a run of '?'
  // that meets a dot or the end of the name matches nothing there: "file??.txt" finds
  // "file1.txt", "a??" finds "ac".
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && pattern[p] == '?' && name[n] == '.') {
      while (p < pattern.size() && pattern[p] == '?')
        ++p;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || FoldNameChar(pattern[p]) == FoldNameChar(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?'))
    ++p;
  return p == pattern.size();
}

}  // namespace

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  if (pattern == "*" || pattern == "*.*")
    return true;
  if (MatchFrom(pattern, name))
    return true;
  // "name.*" and "name." also match "name" without an extension.
  if (name.find('.') == std::string_view::npos) {
    if (pattern.ends_with(".*"))
      return MatchFrom(pattern.substr(0, pattern.size() - 2), name);
    if (pattern.ends_with("."))
      return MatchFrom(pattern.substr(0, pattern.size() - 1), name);
  }
  return false;
}

}  // namespace win

namespace win {

std::string MakeShortName(std::string_view long_name,
                          const std::function<bool(std::string_view)>& taken,
                          unsigned* first_tail) {
  auto clean = [](std::string_view part) {
    std::string out;
    for (char c : part) {
      if (c == ' ' || c == '.')
        continue;
      out += std::strchr("+,;=[]", c) ? '_' : FoldNameChar(c);
    }
    return out;
  };
  // Leading dots go first: ".profile" is "PROFIL~1", not a name without a base.
  long_name.remove_prefix(std::min(long_name.find_first_not_of('.'), long_name.size()));
  auto dot = long_name.rfind('.');
  std::string base = clean(long_name.substr(0, dot));
  std::string ext =
      dot == std::string_view::npos ? std::string() : clean(long_name.substr(dot + 1));
  if (ext.size() > 3)
    ext.resize(3);
  if (base.empty())
    base.push_back('_');
  for (unsigned n = first_tail ? std::max(*first_tail, 1u) : 1;; ++n) {
    std::string tail = std::to_string(n);
    std::string candidate = base.substr(0, 7 - tail.size());
    candidate += '~';
    candidate += tail;
    if (!ext.empty()) {
      candidate += '.';
      candidate += ext;
    }
    if (!taken(candidate)) {
      if (first_tail)
        *first_tail = n + 1;
      return candidate;
    }
  }
}

}  // namespace win
