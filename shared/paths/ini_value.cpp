#include "shared/paths/ini_value.h"

#include <cstdlib>
#include <vector>

#include "platform/win/profile.h"
#include "shared/errors/string_utility.h"

namespace {

// Values longer than this are not kept in INI files.
constexpr win::DWORD kMaxValueSize = 64 * 1024 * 1024;

}  // namespace

IniValue::IniValue(const FilePath& file, const std::string& section, const std::string& key)
    : file_(file), section_(section), key_(key), live_(true) {}

IniValue::IniValue(const IniPath& path) : live_(true) {
  std::string file;
  path.Split(&file, &section_, &key_, true);
  file_ = FilePath(Path(file));
}

IniValue::IniValue(const IniSection& section, const std::string& key)
    : IniValue(section.GetFile(), section.GetName(), key) {}

IniValue IniValue::EndValue() {
  IniValue value;
  value.live_ = true;
  return value;
}

bool IniValue::operator==(const IniValue& other) const {
  return this == &other ||
         (file_ == other.file_ &&
          StringUtility::ToUpper(section_) == StringUtility::ToUpper(other.section_) &&
          StringUtility::ToUpper(key_) == StringUtility::ToUpper(other.key_));
}

std::string IniValue::GetString() {
  if (!live_)
    return text_;
  win::DWORD size = 256;
  for (;;) {
    std::vector<char> buffer(size);
    win::DWORD length = win::GetPrivateProfileString(
        section_.c_str(), key_.c_str(), "", buffer.data(), size, file_.GetString().c_str());
    if (length < size - 1 || size >= kMaxValueSize) {
      text_.assign(buffer.data(), std::min(length, size - 1));
      return text_;
    }
    size *= 2;
  }
}

int IniValue::GetInt() {
  return std::atoi(GetString().c_str());
}

bool IniValue::GetBool() {
  std::string text = GetString();
  return !text.empty() && (text[0] == '1' || text[0] == 'T' || text[0] == 't');
}

bool IniValue::SetString(const std::string& text) {
  text_ = text;
  if (live_)
    win::WritePrivateProfileString(section_.c_str(), key_.c_str(), text.c_str(),
                                   file_.GetString().c_str());
  return true;
}

bool IniValue::SetInt(int number) {
  return SetString(std::to_string(number));
}

bool IniValue::SetBool(bool flag) {
  return SetString(flag ? "1" : "0");
}

bool IniValue::Delete() {
  win::WritePrivateProfileString(section_.c_str(), key_.c_str(), nullptr,
                                 file_.GetString().c_str());
  return true;
}

bool IniValue::Exists() {
  if (live_ && !GetString().empty())
    return true;
  const std::string wanted = StringUtility::ToUpper(key_);
  for (IniValueIterator it(GetSection()); it.IsValid(); ++it) {
    if (StringUtility::ToUpper(it->GetKey()) == wanted)
      return true;
  }
  return false;
}

IniPath IniValue::GetPath() const {
  IniPath path;
  path.SetParts(file_.GetString(), section_, key_);
  return path;
}

IniValueIterator::IniValueIterator(const IniSection& section)
    : names_(ReadIniNames(section.GetName().c_str(), section.GetFile().GetString())),
      section_(section) {
  ++*this;
}

IniValueIterator& IniValueIterator::operator++() {
  std::string name = IniNameAt(names_, &position_);
  if (name.empty()) {
    current_ = IniValue::EndValue();
    return *this;
  }
  IniPath path = section_.GetPath();
  path.SetKey(name);
  current_ = IniValue(path);
  return *this;
}
