#include "shared/paths/wild_card_string.h"

#include <algorithm>
#include <vector>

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
    return MatchRest(pattern, text);
  }
}

// Whether some suffix of `text` matches `pattern`, as trying each suffix in turn would answer,
// but in time proportional to the product of the lengths: on a mismatch only the latest "any"
// is widened by one character.
bool WildCardString::MatchRest(const std::string& pattern, const std::string& text) const {
  enum Kind { kLiteral, kAny, kOne };
  struct Token {
    Kind kind;
    char c;
  };
  const std::string& any = GetAnyString();
  const std::string& one = GetOneString();
  std::vector<Token> tokens{{kAny, 0}};
  for (std::size_t i = 0; i < pattern.size();) {
    if (pattern.compare(i, any.size(), any) == 0) {
      tokens.push_back({kAny, 0});
      i += any.size();
    } else if (pattern.compare(i, one.size(), one) == 0) {
      tokens.push_back({kOne, 0});
      i += one.size();
    } else {
      tokens.push_back({kLiteral, pattern[i++]});
    }
  }
  // The leading "any" may take no character only when the text is not empty: a suffix is tried
  // while the text is not empty.
  if (text.empty())
    return false;
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string::npos;
  std::size_t mark = 0;
  while (t < text.size()) {
    if (p < tokens.size() &&
        (tokens[p].kind == kOne || (tokens[p].kind == kLiteral && tokens[p].c == text[t]))) {
      ++p;
      ++t;
    } else if (p < tokens.size() && tokens[p].kind == kAny) {
      star = p++;
      mark = t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < tokens.size() && tokens[p].kind == kAny)
    ++p;
  return p == tokens.size();
}
