/*
 * Opens an INF file through the setup library and looks up lines in one named section. Each object
 * owns its handle: copying and assigning take over the name and path and open the file anew, even
 * if the other was not open. Lookups need a successful Open() first, as a newly constructed
 * section is not valid.
 */
#include "extensions/printer/inf/inf_section.h"

#include <utility>

#include "extensions/printer/inf/inf_key.h"

INFSection::INFSection(std::string name, std::string inf_path)
    : name_(std::move(name)), inf_path_(std::move(inf_path)), inf_(win::INVALID_HANDLE_VALUE) {}

INFSection::INFSection(const INFSection& other)
    : name_(other.name_), inf_path_(other.inf_path_), inf_(win::INVALID_HANDLE_VALUE) {
  Open();
}

INFSection& INFSection::operator=(const INFSection& other) {
  if (this != &other) {
    name_ = other.name_;
    inf_path_ = other.inf_path_;
    Open();
  }
  return *this;
}

INFSection::~INFSection() {
  Close();
}

bool INFSection::Open() {
  Close();
  inf_ = win::SetupOpenInfFile(inf_path_.c_str(), nullptr, win::INF_STYLE_WIN4, nullptr);
  win::INFCONTEXT first{};
  // An absent section makes this false while the file is open, so Close() goes by the handle and
  // not by valid_.
  valid_ = inf_ != win::INVALID_HANDLE_VALUE &&
           win::SetupFindFirstLine(inf_, name_.c_str(), nullptr, &first);
  return valid_;
}

void INFSection::Close() {
  if (inf_ != win::INVALID_HANDLE_VALUE)
    win::SetupCloseInfFile(inf_);
  inf_ = win::INVALID_HANDLE_VALUE;
  valid_ = false;
}

INFKeyIterator INFSection::GetKey(const std::string& key) const {
  win::INFCONTEXT context{};
  if (!valid_ || !win::SetupFindFirstLine(inf_, name_.c_str(), key.c_str(), &context))
    return INFKeyIterator();
  return INFKeyIterator(*this, context, key);
}

bool INFSection::operator==(const INFSection& other) const {
  return name_ == other.name_ && inf_path_ == other.inf_path_;
}
