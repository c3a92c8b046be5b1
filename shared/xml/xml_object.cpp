#include "shared/xml/xml_object.h"

#include <cstdlib>

#include "shared/xml/xml_archive.h"

XMLObject::XMLObject() = default;

XMLObject::XMLObject(const XMLObject& other)
    : pairs_(other.pairs_ ? std::make_unique<Pairs>(*other.pairs_) : nullptr) {}

XMLObject& XMLObject::operator=(const XMLObject& other) {
  if (this != &other) {
    pairs_ = other.pairs_ ? std::make_unique<Pairs>(*other.pairs_) : nullptr;
  }
  return *this;
}

XMLObject::~XMLObject() = default;

bool XMLObject::Has(const std::string& name) const {
  if (!pairs_) {
    return false;
  }
  for (const auto& pair : *pairs_) {
    if (pair.first == name) {
      return true;
    }
  }
  return false;
}

const std::string& XMLObject::Get(const std::string& name) const {
  static const std::string kEmpty;
  if (pairs_) {
    for (const auto& pair : *pairs_) {
      if (pair.first == name) {
        return pair.second;
      }
    }
  }
  return kEmpty;
}

void XMLObject::Set(const std::string& name, const std::string& value) {
  if (!pairs_) {
    pairs_ = std::make_unique<Pairs>();
  }
  for (auto& pair : *pairs_) {
    if (pair.first == name) {
      pair.second = value;
      return;
    }
  }
  pairs_->emplace_back(name, value);
}

void XMLObject::Serialize(XMLArchive& archive,
                          const std::string& stop_name,
                          const std::set<std::string>* names) {
  if (archive.IsLoading()) {
    for (std::string name = archive.CurrentName(); !name.empty(); name = archive.CurrentName()) {
      if (!stop_name.empty() && name == stop_name) {
        return;
      }
      std::string value;
      archive >> XMLArchive::Tag(name) >> value;
      if (!names || names->contains(name)) {
        Set(name, value);
      }
    }
    return;
  }
  if (!pairs_) {
    return;
  }
  for (const auto& [name, value] : *pairs_) {
    if (!stop_name.empty() && name == stop_name) {
      return;
    }
    if (names && !names->contains(name)) {
      continue;
    }
    archive << XMLArchive::Tag(name) << value;
  }
}

bool XMLObject::GetBool(const std::string& name) const {
  const std::string& value = Get(name);
  return !value.empty() && (value[0] == '1' || value[0] == 'T' || value[0] == 't');
}

void XMLObject::SetBool(const std::string& name, bool value) {
  Set(name, value ? "true" : "false");
}

int XMLObject::GetInt(const std::string& name) const {
  return std::atoi(Get(name).c_str());
}

void XMLObject::SetInt(const std::string& name, int value) {
  Set(name, std::to_string(value));
}
