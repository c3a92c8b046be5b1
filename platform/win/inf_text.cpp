#include "platform/win/inf_text.h"

#include <cstddef>

#include "platform/win/file_name.h"

namespace win {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// One logical line: physical lines joined where a '\' outside quotes ends them, with comments
// removed. `pos` moves past what was read.
std::string NextLogicalLine(std::string_view text, std::size_t& pos) {
  std::string line;
  bool quoted = false;
  while (pos < text.size()) {
    char c = text[pos++];
    if (c == '\n') {
      std::size_t end = line.find_last_not_of(" \t\r");
      if (!quoted && end != std::string::npos && line[end] == '\\') {
        line.erase(end);
        continue;
      }
      break;
    }
    if (c == '"')
      quoted = !quoted;
    if (c == ';' && !quoted) {
      while (pos < text.size() && text[pos] != '\n')
        ++pos;
      continue;
    }
    line += c;
  }
  return line;
}

// A field's text: blanks around unquoted parts dropped, quotes removed ("" inside quotes = ").
std::string FieldText(std::string_view raw) {
  std::string out;
  std::string pending_blanks;
  bool quoted = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '"') {
      if (quoted && i + 1 < raw.size() && raw[i + 1] == '"') {
        out += pending_blanks + '"';
        pending_blanks.clear();
        ++i;
      } else {
        quoted = !quoted;
        out += pending_blanks;
        pending_blanks.clear();
      }
      continue;
    }
    if (!quoted && IsBlank(c)) {
      if (!out.empty())
        pending_blanks += c;
      continue;
    }
    out += pending_blanks;
    pending_blanks.clear();
    out += c;
  }
  return out;
}

// Splits at `separator` outside quotes.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"')
      quoted = !quoted;
    else if (text[i] == separator && !quoted) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::size_t FindOutsideQuotes(std::string_view text, char wanted) {
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"')
      quoted = !quoted;
    else if (text[i] == wanted && !quoted)
      return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::string InfText::Line::Text() const {
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0)
      text += ',';
    text += fields[i];
  }
  return text;
}

InfText::InfText(std::string_view text) {
  SectionLines* current = nullptr;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::string line = NextLogicalLine(text, pos);
    std::size_t first = line.find_first_not_of(" \t\r\f\v");
    if (first == std::string::npos)
      continue;
    std::string_view body = std::string_view(line).substr(first);
    if (body.front() == '[') {
      std::size_t close = body.find(']');
      std::string name = FieldText(
          body.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
      current = FindSection(name);
      if (!current)
        current = &sections_.emplace_back(SectionLines{name, {}});
      continue;
    }
    if (!current)
      continue;  // lines before the first section belong to none
    Line parsed;
    std::size_t equals = FindOutsideQuotes(body, '=');
    if (equals != std::string_view::npos) {
      parsed.key = FieldText(body.substr(0, equals));
      body.remove_prefix(equals + 1);
      if (body.find_first_not_of(" \t\r\f\v") == std::string_view::npos) {
        current->lines.push_back(std::move(parsed));
        continue;
      }
    }
    for (std::string_view field : SplitOutsideQuotes(body, ','))
      parsed.fields.push_back(FieldText(field));
    current->lines.push_back(std::move(parsed));
  }
  SubstituteStrings();
}

const std::vector<InfText::Line>* InfText::Section(std::string_view name) const {
  auto index = SectionIndex(name);
  return index ? &sections_[*index].lines : nullptr;
}

std::optional<std::size_t> InfText::SectionIndex(std::string_view name) const {
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    if (NamesEqual(sections_[i].name, name))
      return i;
  }
  return std::nullopt;
}

std::vector<std::string> InfText::SectionNames() const {
  std::vector<std::string> names;
  for (const auto& section : sections_)
    names.push_back(section.name);
  return names;
}

InfText::SectionLines* InfText::FindSection(std::string_view name) {
  for (auto& section : sections_) {
    if (NamesEqual(section.name, name))
      return &section;
  }
  return nullptr;
}

void InfText::SubstituteStrings() {
  const std::vector<Line>* strings = Section("Strings");
  std::vector<std::pair<std::string, std::string>> table;
  if (strings) {
    for (const Line& line : *strings) {
      if (line.key)
        table.emplace_back(*line.key, line.fields.empty() ? std::string() : line.fields[0]);
    }
  }
  auto substitute = [&table](std::string& text) {
    if (text.find('%') == std::string::npos)
      return;
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
      std::size_t close = text[i] == '%' ? text.find('%', i + 1) : std::string::npos;
      if (close == std::string::npos) {
        out += text[i++];
        continue;
      }
      std::string_view name = std::string_view(text).substr(i + 1, close - i - 1);
      if (name.empty()) {
        out += '%';
      } else {
        const std::string* value = nullptr;
        for (const auto& [key, replacement] : table) {
          if (NamesEqual(key, name)) {
            value = &replacement;
            break;
          }
        }
        if (value)
          out += *value;
        else
          out.append(text, i, close - i + 1);
      }
      i = close + 1;
    }
    text = std::move(out);
  };
  for (auto& section : sections_) {
    if (NamesEqual(section.name, "Strings"))
      continue;
    for (Line& line : section.lines) {
      if (line.key)
        substitute(*line.key);
      for (std::string& field : line.fields)
        substitute(field);
    }
  }
}

}  // namespace win
