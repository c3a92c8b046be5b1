/*
 * Collects the names once, in the base constructor, and then moves an index over them. The subkey
 * object or the value for a name is made on first use and cached until the next increment. key_ is
 * a copy that shares the open handle, so errors met here go to the copy's last_error_ and not to
 * the caller's key.
 */
#include "engine/storage/database_registry_key_iterator.h"

#include "engine/storage/database_registry_route.h"
#include "platform/win/error.h"

DatabaseRegistryKeyIteratorBase::DatabaseRegistryKeyIteratorBase(const DatabaseRegistryKey& key,
                                                                 bool values,
                                                                 bool at_end)
    : key_(key) {
  // The end iterator compares by position only, so it reads no names.
  if (at_end || !key_.IsOpen())
    return;
  const DatabaseRegistryRoute route = key_.Route();
  win::DWORD sub_keys = 0;
  win::DWORD longest_sub_key = 0;
  win::DWORD value_count = 0;
  win::DWORD longest_value_name = 0;
  win::DWORD longest_value = 0;
  if (!key_.Record(route.QueryInfo(key_.GetKey(), &sub_keys, &longest_sub_key, &value_count,
                                   &longest_value_name, &longest_value)))
    return;
  const win::DWORD count = values ? value_count : sub_keys;
  longest_name_ = values ? longest_value_name : longest_sub_key;
  longest_data_ = values ? longest_value : 0;
  names_.reserve(count);
  for (win::DWORD i = 0; i < count; ++i) {
    std::string name;
    // One character is added for the terminating null, which the reported length leaves out: a
    // longest name of 8 starts with a buffer of 9. After a skipped name, index_ no longer matches
    // the registry's own index.
    if (key_.Record(route.ReadName(key_.GetKey(), values, i, longest_name_ + 1, &name)))
      names_.push_back(name);
  }
}

std::string DatabaseRegistryKeyIteratorBase::GetCurrentName() const {
  return AtEnd() ? std::string() : names_[index_];
}

bool DatabaseRegistryKeyIteratorBase::SamePosition(
    const DatabaseRegistryKeyIteratorBase& other) const {
  // An end iterator has no names and index 0, while one that walked 3 names ends at index 3. They
  // must compare equal although their indexes differ.
  if (AtEnd() || other.AtEnd())
    return key_ == other.key_ && AtEnd() == other.AtEnd();
  return key_ == other.key_ && index_ == other.index_;
}

DatabaseRegistryKey::SubKeyIterator& DatabaseRegistryKey::SubKeyIterator::operator++() {
  current_.reset();
  ++index_;
  return *this;
}

DatabaseRegistryKey& DatabaseRegistryKey::SubKeyIterator::Current() const {
  // Repeated use at one position gives the same object, so a subkey the caller opens stays open
  // until the increment.
  if (!current_)
    current_.emplace(key_, GetCurrentName(), key_.GetClient());
  return *current_;
}

DatabaseRegistryKey::ValueIterator::ValueIterator(const DatabaseRegistryKey& key,
                                                  const RegistryValue& value)
    : DatabaseRegistryKeyIteratorBase(key, true, true), current_(value), read_(true) {
  // The base read no names, so this is the whole list: index 0 stands on it and one increment
  // reaches the end.
  names_.push_back(value.GetName());
}

DatabaseRegistryKey::ValueIterator& DatabaseRegistryKey::ValueIterator::operator++() {
  current_.reset();
  read_ = false;
  ++index_;
  return *this;
}

bool DatabaseRegistryKey::ValueIterator::Read() const {
  if (read_)
    return current_.has_value();
  // Set before the read so that a failure is remembered and not tried again at this position.
  read_ = true;
  if (AtEnd())
    return false;
  RegistryValue value;
  if (DatabaseRegistryRoute(key_.GetClient())
          .ReadValue(key_.GetKey(), names_[index_], longest_data_, &value) == win::ERROR_SUCCESS)
    current_ = value;
  return current_.has_value();
}

const RegistryValue& DatabaseRegistryKey::ValueIterator::GetValue() const {
  static const RegistryValue kNone;
  return Read() ? *current_ : kNone;
}

bool DatabaseRegistryKey::ValueIterator::IsValid() const {
  // A loop on IsValid stops at the first value that cannot be read, while a comparison with
  // EndValues walks past it.
  return !AtEnd() && Read();
}
