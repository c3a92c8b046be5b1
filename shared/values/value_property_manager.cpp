#include "shared/values/value_property_manager.h"

#include <algorithm>

ValuePropertyManager::Iterator::Iterator() : bag_(new ValuePropertyManager), owns_bag_(true) {}

ValuePropertyManager::Iterator::Iterator(ValuePropertyManager* bag)
    : bag_(bag), count_(bag->GetCount()), valid_(count_ != 0) {}

ValuePropertyManager::Iterator::Iterator(const Iterator& other)
    : bag_(other.bag_), index_(other.index_), count_(other.count_), valid_(other.valid_) {}

ValuePropertyManager::Iterator& ValuePropertyManager::Iterator::operator=(const Iterator& other) {
  if (this == &other) {
    return *this;
  }
  if (owns_bag_) {
    delete bag_;
  }
  bag_ = other.bag_;
  owns_bag_ = false;
  index_ = other.index_;
  count_ = other.count_;
  valid_ = other.valid_;
  return *this;
}

ValuePropertyManager::Iterator::~Iterator() {
  if (owns_bag_) {
    delete bag_;
  }
}

void ValuePropertyManager::Iterator::Next() {
  if (index_ + 1 >= count_) {
    valid_ = false;
  } else {
    ++index_;
  }
}

void ValuePropertyManager::Iterator::Previous() {
  if (index_ - 1 < 0) {
    valid_ = false;
  } else {
    --index_;
  }
}

ValueProperty& ValuePropertyManager::Iterator::Current() const {
  return bag_->properties_[static_cast<size_t>(index_)];
}

ValuePropertyManager::~ValuePropertyManager() = default;

bool ValuePropertyManager::Add(const ValueProperty& property) {
  if (property.IsUnique() && Contains(property)) {
    return false;
  }
  properties_.push_back(property);
  return true;
}

bool ValuePropertyManager::Contains(const ValueProperty& property) const {
  return std::any_of(properties_.begin(), properties_.end(),
                     [&](const ValueProperty& held) { return held.Matches(property); });
}

ValueProperty* ValuePropertyManager::Find(const std::string& name) {
  auto it = std::find_if(properties_.begin(), properties_.end(),
                         [&](const ValueProperty& held) { return held.GetName() == name; });
  return it == properties_.end() ? nullptr : &*it;
}

const ValueProperty* ValuePropertyManager::Find(const std::string& name) const {
  return const_cast<ValuePropertyManager*>(this)->Find(name);
}

bool ValuePropertyManager::Replace(const ValueProperty& property) {
  ValueProperty* held = Find(property.GetName());
  if (!held) {
    return false;
  }
  *held = property;
  return true;
}

bool ValuePropertyManager::Remove(const ValueProperty& property) {
  if (!property.IsRemovable()) {
    return false;
  }
  auto it = std::find_if(properties_.begin(), properties_.end(),
                         [&](const ValueProperty& held) { return held.Matches(property); });
  if (it == properties_.end()) {
    return false;
  }
  properties_.erase(it);
  return true;
}

void ValuePropertyManager::RemoveByName(const std::string& name) {
  std::erase_if(properties_, [&](const ValueProperty& held) {
    return held.IsRemovable() && held.GetName() == name;
  });
}

void ValuePropertyManager::Clear() {
  properties_.clear();
}

void ValuePropertyManager::AddAll(const ValuePropertyManager& other) {
  if (&other == this) {
    const std::vector<ValueProperty> copy = properties_;
    for (const ValueProperty& property : copy) {
      Add(property);
    }
    return;
  }
  for (const ValueProperty& property : other.properties_) {
    Add(property);
  }
}

std::int32_t ValuePropertyManager::GetCount() const {
  return static_cast<std::int32_t>(properties_.size());
}

ValuePropertyManager::Iterator ValuePropertyManager::GetIterator() {
  return Iterator(this);
}
