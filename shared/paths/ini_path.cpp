#include "shared/paths/ini_path.h"

#include "shared/errors/string_utility.h"

std::string IniPath::Escape(const std::string& name) {
  std::string escaped;
  for (char c : name) {
    if (c == '\\')
      escaped += "[092]";
    else
      escaped += c;
  }
  return escaped;
}

std::string IniPath::Unescape(const std::string& text) {
  std::string plain;
  std::size_t position = 0;
  while (position < text.size()) {
    auto open = text.find('[', position);
    if (open == std::string::npos) {
      plain.append(text, position);
      break;
    }
    plain.append(text, position, open - position);
    std::size_t digits_end = open + 1;
    unsigned number = 0;
    while (digits_end < text.size() && text[digits_end] >= '0' && text[digits_end] <= '9') {
      number = (number * 10 + static_cast<unsigned>(text[digits_end] - '0')) % 256;
      ++digits_end;
    }
    if (digits_end == open + 1) {
      plain += '[';
      position = open + 1;
      continue;
    }
    plain += static_cast<char>(number);
    position = digits_end < text.size() ? digits_end + 1 : digits_end;
  }
  return plain;
}

void IniPath::Split(std::string* file,
                    std::string* section,
                    std::string* key,
                    bool unescape) const {
  const std::string& text = text_;
  const std::size_t length = text.size();
  const char separator = GetSeparator().front();
  const std::string lower = StringUtility::ToLower(text);

  std::size_t section_start = std::string::npos;
  for (auto hit = lower.find(".ini"); hit != std::string::npos; hit = lower.find(".ini", hit + 1)) {
    if (hit + 4 == length || lower[hit + 4] == separator) {
      section_start = hit + 5;
      break;
    }
  }
  if (section_start == std::string::npos) {
    auto first = text.find(separator);
    if (first != std::string::npos)
      section_start = first + 1;
  }
  std::size_t key_start = std::string::npos;
  if (section_start != std::string::npos && section_start > length)
    section_start = std::string::npos;
  if (section_start != std::string::npos) {
    auto next = text.find(separator, section_start);
    if (next != std::string::npos)
      key_start = next + 1;
  }

  std::string file_part =
      section_start == std::string::npos ? text : text.substr(0, section_start - 1);
  std::string section_part;
  if (section_start != std::string::npos) {
    section_part = key_start == std::string::npos
                       ? text.substr(section_start)
                       : text.substr(section_start, key_start - 1 - section_start);
  }
  std::string key_part = key_start == std::string::npos ? std::string() : text.substr(key_start);
  if (file)
    *file = unescape ? Unescape(file_part) : file_part;
  if (section)
    *section = unescape ? Unescape(section_part) : section_part;
  if (key)
    *key = unescape ? Unescape(key_part) : key_part;
}

FilePath IniPath::GetFile() const {
  std::string file;
  Split(&file, nullptr, nullptr, true);
  return FilePath(Path(file));
}

std::string IniPath::GetSection() const {
  std::string section;
  Split(nullptr, &section, nullptr, true);
  return section;
}

std::string IniPath::GetKey() const {
  std::string key;
  Split(nullptr, nullptr, &key, true);
  return key;
}

void IniPath::SetParts(const std::string& file,
                       const std::string& section,
                       const std::string& key) {
  std::string current_file;
  std::string current_section;
  std::string current_key;
  Split(&current_file, &current_section, &current_key, false);
  if (!file.empty())
    current_file = file;
  if (!section.empty())
    current_section = Escape(section);
  if (!key.empty())
    current_key = Escape(key);
  const std::string& separator = GetSeparator();
  text_ = current_file;
  if (!current_section.empty() || !current_key.empty())
    text_ += separator + current_section;
  if (!current_key.empty())
    text_ += separator + current_key;
}

void IniPath::SetKey(const std::string& key) {
  if (!key.empty()) {
    SetParts(std::string(), std::string(), key);
    return;
  }
  std::string file;
  std::string section;
  Split(&file, &section, nullptr, false);
  text_ = file;
  if (!section.empty())
    text_ += GetSeparator() + section;
}

bool IniPath::operator==(const IniPath& other) const {
  return StringUtility::ToUpper(text_) == StringUtility::ToUpper(other.text_);
}
