#include "shared/paths/wild_card_string.h"

#include <algorithm>

#include "shared/errors/string_utility.h"

namespace {

std::size_t EarlierHit(std::size_t a, std::size_t b) {
  return std::min(a, b);
}

// The later of two reverse-search hits, npos counting as none.
std::size_t LaterHit(std::size_t a, std::size_t b) {
  if (a == std::string::npos)
    return b;
  if (b == std::string::npos)
    return a;
  return std::max(a, b);
}

}  // namespace

const std::string& WildCardString::GetAnyString() const {
  static const std::string any("*");
  return any;
}

const std::string& WildCardString::GetOneString() const {
  static const std::string one("?");
  return one;
}

bool WildCardString::HasWildCards() const {
  return pattern_.find_first_of(GetAnyString() + GetOneString()) != std::string::npos;
}

bool WildCardString::Matches(const std::string& text, bool case_sensitive) const {
  if (case_sensitive)
    return MatchFrom(pattern_, text);
  return MatchFrom(StringUtility::ToLower(pattern_), StringUtility::ToLower(text));
}

bool WildCardString::MatchFrom(std::string pattern, std::string text) const {
  const std::string& any = GetAnyString();
  const std::string& one = GetOneString();
  for (;;) {
    if (pattern.empty())
      return text.empty();
    std::size_t first = EarlierHit(pattern.find(any), pattern.find(one));
    if (first == std::string::npos)
      return pattern == text;
    if (first > 0) {
      if (text.size() < first || text.compare(0, first, pattern, 0, first) != 0)
        return false;
      pattern.erase(0, first);
      text.erase(0, first);
    }
    std::size_t last = LaterHit(pattern.rfind(any), pattern.rfind(one));
    std::size_t wild_length = last == pattern.rfind(any) ? any.size() : one.size();
    std::size_t tail = pattern.size() - last - wild_length;
    if (tail > 0) {
      if (text.size() < tail ||
          text.compare(text.size() - tail, tail, pattern, pattern.size() - tail, tail) != 0)
        return false;
      pattern.resize(pattern.size() - tail);
      text.resize(text.size() - tail);
    }
    if (pattern.empty())
      return text.empty();
    if (pattern.starts_with(one)) {
      if (text.empty())
        return false;
      pattern.erase(0, one.size());
      text.erase(0, 1);
      continue;
    }
    while (pattern.starts_with(any))
      pattern.erase(0, any.size());
    if (pattern.empty())
      return true;
    while (!text.empty()) {
      if (MatchFrom(pattern, text))
        return true;
      text.erase(0, 1);
    }
    return false;
  }
}
