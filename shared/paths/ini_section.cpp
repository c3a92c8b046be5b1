#include "shared/paths/ini_section.h"

#include "platform/win/profile.h"
#include "shared/paths/ini_value.h"

IniSection::IniSection(const IniPath& path) : file_(path.GetFile()), name_(path.GetSection()) {}

IniPath IniSection::GetPath() const {
  IniPath path(file_.GetString());
  path.SetParts(std::string(), name_, std::string());
  return path;
}

bool IniSection::operator==(const IniSection& other) const {
  return this == &other || (file_ == other.file_ && name_ == other.name_);
}

bool IniSection::Delete() {
  win::WritePrivateProfileString(name_.c_str(), nullptr, nullptr, file_.GetString().c_str());
  return true;
}

IniValueIterator IniSection::GetValues() const {
  return IniValueIterator(*this);
}

IniSection::Iterator::Iterator(const FilePath& file)
    : names_(ReadIniNames(nullptr, file.GetString())), file_(file) {
  ++*this;
}

IniSection::Iterator& IniSection::Iterator::operator++() {
  std::string name = IniNameAt(names_, &position_);
  current_ = name.empty() ? IniSection() : IniSection(file_, name);
  return *this;
}
