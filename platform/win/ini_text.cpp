#include "platform/win/ini_text.h"

#include "platform/win/file_name.h"

namespace win {
namespace {

std::string_view Trim(std::string_view text) {
  const char* blanks = " \t\r";
  auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos)
    return {};
  auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

}  // namespace

IniText::IniText(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines_.push_back(Parse(std::move(line)));
    start = end + 1;
  }
}

IniText::Line IniText::Parse(std::string text) {
  Line line;
  std::string_view content = Trim(text);
  if (content.starts_with('[')) {
    line.kind = Line::kSection;
    auto close = content.find(']');
    line.name = std::string(Trim(
        content.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
  } else if (!content.empty() && !content.starts_with(';')) {
    line.kind = Line::kEntry;
    auto equals = content.find('=');
    line.name = std::string(Trim(content.substr(0, equals)));
    if (equals != std::string_view::npos)
      line.value = std::string(Trim(content.substr(equals + 1)));
    if (line.name.empty() && equals != std::string_view::npos)
      line.kind = Line::kOther;
  }
  line.text = std::move(text);
  return line;
}

std::optional<std::pair<std::size_t, std::size_t>> IniText::Find(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind != Line::kSection || !NamesEqual(lines_[i].name, section))
      continue;
    std::size_t end = i + 1;
    while (end < lines_.size() && lines_[end].kind != Line::kSection)
      ++end;
    return std::make_pair(i + 1, end);
  }
  return std::nullopt;
}

std::vector<std::string> IniText::SectionNames() const {
  std::vector<std::string> names;
  for (const auto& line : lines_) {
    if (line.kind == Line::kSection)
      names.push_back(line.name);
  }
  return names;
}

std::optional<std::vector<std::string>> IniText::KeyNames(std::string_view section) const {
  auto range = Find(section);
  if (!range)
    return std::nullopt;
  std::vector<std::string> names;
  for (std::size_t i = range->first; i < range->second; ++i) {
    if (lines_[i].kind == Line::kEntry)
      names.push_back(lines_[i].name);
  }
  return names;
}

std::optional<std::string> IniText::Value(std::string_view section, std::string_view key) const {
  auto range = Find(section);
  if (!range)
    return std::nullopt;
  for (std::size_t i = range->first; i < range->second; ++i) {
    const Line& line = lines_[i];
    if (line.kind != Line::kEntry || !NamesEqual(line.name, key))
      continue;
    const std::string& value = line.value;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      return value.substr(1, value.size() - 2);
    return value;
  }
  return std::nullopt;
}

void IniText::Set(std::string_view section, std::string_view key, std::string_view value) {
  std::string entry(key);
  entry.push_back('=');
  entry.append(value);
  auto range = Find(section);
  if (!range) {
    std::string header(1, '[');
    header.append(section);
    header.push_back(']');
    lines_.push_back(Parse(std::move(header)));
    lines_.push_back(Parse(entry));
    return;
  }
  std::size_t insert_at = range->first;
  for (std::size_t i = range->first; i < range->second; ++i) {
    if (lines_[i].kind == Line::kEntry && NamesEqual(lines_[i].name, key)) {
      lines_[i] = Parse(entry);
      return;
    }
    if (!Trim(lines_[i].text).empty())
      insert_at = i + 1;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at), Parse(entry));
}

void IniText::DeleteKey(std::string_view section, std::string_view key) {
  auto range = Find(section);
  if (!range)
    return;
  for (std::size_t i = range->first; i < range->second; ++i) {
    if (lines_[i].kind == Line::kEntry && NamesEqual(lines_[i].name, key)) {
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

void IniText::DeleteSection(std::string_view section) {
  auto range = Find(section);
  if (!range)
    return;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range->first - 1),
               lines_.begin() + static_cast<std::ptrdiff_t>(range->second));
}

std::string IniText::Text() const {
  std::string text;
  for (const auto& line : lines_)
    text += line.text + "\r\n";
  return text;
}

}  // namespace win
