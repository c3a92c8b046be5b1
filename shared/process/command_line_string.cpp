#include "shared/process/command_line_string.h"

#include <algorithm>
#include <vector>

#include "shared/errors/string_utility.h"

namespace Talvora {
namespace {

struct Token {
  std::size_t offset;
  std::string text;
};

// The tokens of `text` between runs of the separator and of blanks.
std::vector<Token> Tokens(const std::string& text, char separator) {
  std::vector<Token> tokens;
  auto is_delimiter = [separator](char c) { return c == separator || c == ' '; };
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_delimiter(text[i]))
      ++i;
    std::size_t begin = i;
    while (i < text.size() && !is_delimiter(text[i]))
      ++i;
    if (i > begin)
      tokens.push_back({begin, text.substr(begin, i - begin)});
  }
  return tokens;
}

void TrimTrailingBlanks(std::string& text) {
  text.erase(text.find_last_not_of(' ') + 1);
}

}  // namespace

CommandLineString::Iterator::Iterator(const CommandLineString* owner, int position)
    : owner_(owner),
      text_(owner ? ProtectQuotedBlanks(owner->GetText()) : std::string()),
      start_(position),
      end_(position),
      value_position_(position) {
  TrimTrailingBlanks(text_);
  if (IsValid())
    ++*this;
}

bool CommandLineString::Iterator::IsValid() const {
  return owner_ && start_ >= 0 && static_cast<std::size_t>(start_) < text_.size();
}

CommandLineString::Iterator& CommandLineString::Iterator::operator++() {
  if (!owner_ || end_ < 0 || static_cast<std::size_t>(end_) >= text_.size()) {
    *this = Iterator();
    return *this;
  }
  std::size_t c = static_cast<std::size_t>(end_);
  while (c < text_.size() && text_[c] == ' ')
    ++c;
  const std::vector<Token> tokens = Tokens(text_.substr(c), owner_->GetSeparator());
  if (tokens.empty()) {
    *this = Iterator();
    return *this;
  }
  // A separator other than the blank may stand before the first token: the group starts at it.
  const Token& first = tokens[0];
  const int at = static_cast<int>(c + first.offset);
  start_ = at;
  if (first.text[0] == owner_->GetSwitchCharacter()) {
    name_ = first.text.substr(1);
    if (tokens.size() > 1 && tokens[1].text[0] != owner_->GetSwitchCharacter()) {
      value_ = Unquote(tokens[1].text);
      value_position_ = at + static_cast<int>(tokens[1].offset - first.offset);
      end_ = value_position_ + static_cast<int>(tokens[1].text.size());
    } else {
      value_.clear();
      end_ = value_position_ = at + 1 + static_cast<int>(name_.size());
    }
  } else {
    name_.clear();
    value_ = Unquote(first.text);
    value_position_ = at;
    end_ = at + static_cast<int>(first.text.size());
  }
  return *this;
}

CommandLineString::Iterator CommandLineString::Iterator::operator++(int) {
  Iterator previous = *this;
  ++*this;
  return previous;
}

bool CommandLineString::Iterator::operator==(const Iterator& other) const {
  if (this == &other || (!IsValid() && !other.IsValid()))
    return true;
  return owner_ == other.owner_ && start_ == other.start_;
}

CommandLineString& CommandLineString::operator=(const std::string& text) {
  text_ = text;
  return *this;
}

bool CommandLineString::NamesMatch(const std::string& a, const std::string& b) const {
  return StringUtility::CompareNoCase(a, b) == 0;
}

bool CommandLineString::IsValid() const {
  if (text_.find_first_of("\r\n") != std::string::npos)
    return false;
  int values_alone = 0;
  bool after_switch = false;
  for (const Token& token : Tokens(ProtectQuotedBlanks(text_), GetSeparator())) {
    if (token.text[0] == GetSwitchCharacter()) {
      const std::string name = token.text.substr(1);
      if (name.empty() || !IsValidSwitchName(name))
        return false;
      after_switch = true;
      continue;
    }
    if (!after_switch && ++values_alone > 1)
      return false;
    if (!IsValidValue(Unquote(token.text)))
      return false;
    after_switch = false;
  }
  return true;
}

bool CommandLineString::IsValidSwitchName(const std::string& name) const {
  const char forbidden[] = {GetSwitchCharacter(), GetSeparator(), ' ', '\t', '\r', '\n', '"'};
  return std::none_of(name.begin(), name.end(), [&](char c) {
    return std::find(std::begin(forbidden), std::end(forbidden), c) != std::end(forbidden);
  });
}

bool CommandLineString::IsValidValue(const std::string& value) const {
  std::string_view rest = value;
  if (!rest.empty() && rest.front() == '"') {
    if (rest.size() < 2 || rest.back() != '"')
      return false;
    rest = rest.substr(1, rest.size() - 2);
  }
  return rest.find('"') == std::string_view::npos;
}

CommandLineString::Iterator CommandLineString::Find(const std::string& name,
                                                    bool allow_abbreviation) const {
  for (Iterator it = Begin(); it.IsValid(); ++it) {
    const std::string& found = it.GetName();
    if (allow_abbreviation && !name.empty() && !found.empty()) {
      const std::size_t length = std::min(name.size(), found.size());
      if (NamesMatch(name.substr(0, length), found.substr(0, length)))
        return it;
    } else if (NamesMatch(name, found)) {
      return it;
    }
  }
  return Iterator();
}

bool CommandLineString::GetValue(const std::string& name,
                                 std::string& value,
                                 bool allow_abbreviation) const {
  Iterator it = Find(name, allow_abbreviation);
  if (!it.IsValid())
    return false;
  value = it.GetValue();
  return true;
}

CommandLineString::Iterator CommandLineString::SetSwitch(const std::string& name,
                                                         std::string value,
                                                         bool allow_abbreviation) {
  const char needs_quotes[] = {GetSwitchCharacter(), GetSeparator(), ' ', '\0'};
  if (!value.empty() && value[0] != '"' &&
      value.find_first_of(needs_quotes, 0, 3) != std::string::npos)
    value = '"' + value + '"';
  Iterator found = Find(name, allow_abbreviation);
  const std::string& spelling = found.IsValid() ? found.GetName() : name;
  std::string group;
  if (!spelling.empty())
    group = GetSwitchCharacter() + spelling;
  if (!value.empty()) {
    if (!spelling.empty())
      group += GetSeparator();
    group += value;
  }
  if (found.IsValid()) {
    if (group.empty()) {
      Remove(found);
      return Iterator();
    }
    const int start = found.GetStart();
    text_.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(found.GetEnd() - start),
                  group);
    RemoveTrailingBlanks();
    return Iterator(this, start);
  }
  if (group.empty())
    return Iterator();
  if (spelling.empty()) {
    text_ = text_.empty() ? group : group + ' ' + text_;
    return Iterator(this, 0);
  }
  if (!text_.empty())
    text_ += ' ';
  const int position = static_cast<int>(text_.size());
  text_ += group;
  return Iterator(this, position);
}

bool CommandLineString::Remove(Iterator& iterator) {
  const int start = iterator.GetStart();
  const int end = iterator.GetEnd();
  const int length = static_cast<int>(text_.size());
  if (iterator.GetOwner() != this || start < 0 || start >= length || end > length || end < start)
    return false;
  if (!iterator.GetName().empty() && text_[static_cast<std::size_t>(start)] != GetSwitchCharacter())
    return false;
  text_.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  if (static_cast<std::size_t>(start) < text_.size() &&
      text_[static_cast<std::size_t>(start)] == ' ')
    text_.erase(static_cast<std::size_t>(start), 1);
  RemoveTrailingBlanks();
  iterator = Iterator(this, start);
  return true;
}

bool CommandLineString::operator==(const CommandLineString& other) const {
  return Contains(other) && other.Contains(*this);
}

bool CommandLineString::Contains(const CommandLineString& other) const {
  for (Iterator it = other.Begin(); it.IsValid(); ++it) {
    Iterator found = Find(it.GetName(), true);
    if (!found.IsValid() || found.GetValue() != it.GetValue())
      return false;
  }
  return true;
}

void CommandLineString::RemoveTrailingBlanks() {
  TrimTrailingBlanks(text_);
}

std::string CommandLineString::ProtectQuotedBlanks(std::string text) {
  std::size_t open = text.find('"');
  while (open != std::string::npos) {
    std::size_t close = text.find('"', open + 1);
    if (close == std::string::npos) {
      text += '"';
      close = text.size() - 1;
    }
    std::replace(text.begin() + static_cast<std::ptrdiff_t>(open) + 1,
                 text.begin() + static_cast<std::ptrdiff_t>(close), ' ', '\r');
    open = text.find('"', close + 1);
  }
  return text;
}

std::string CommandLineString::Unquote(std::string token) {
  std::replace(token.begin(), token.end(), '\r', ' ');
  if (!token.empty() && token.front() == '"') {
    if (token.size() < 2 || token.back() != '"')
      token += '"';
    token = token.substr(1, token.size() - 2);
  }
  return token;
}

}  // namespace Talvora
