// A pattern of the searches of the whole system: "*" stands for any run of characters, "?" for
// exactly one.
#ifndef SHARED_PATHS_WILD_CARD_STRING_H_
#define SHARED_PATHS_WILD_CARD_STRING_H_

#include <string>
#include <utility>

class WildCardString {
 public:
  WildCardString() = default;
  WildCardString(std::string pattern) : pattern_(std::move(pattern)) {}
  WildCardString(const char* pattern) : pattern_(pattern ? pattern : "") {}
  WildCardString(const WildCardString&) = default;
  WildCardString& operator=(const WildCardString&) = default;
  virtual ~WildCardString() = default;

  virtual const std::string& GetAnyString() const;
  virtual const std::string& GetOneString() const;

  const std::string& GetPattern() const { return pattern_; }
  bool HasWildCards() const;
  // Whole text against whole pattern; without case sensitivity both are lower-cased first.
  bool Matches(const std::string& text, bool case_sensitive = false) const;

 private:
  bool MatchFrom(std::string pattern, std::string text) const;
  bool MatchRest(const std::string& pattern, const std::string& text) const;

  std::string pattern_;
};

#endif  // SHARED_PATHS_WILD_CARD_STRING_H_
