// An ordered bag of value properties: lookup by exact name, matching by wild-card name and value,
// and removal governed by each property's removable and unique flags.
#ifndef SHARED_VALUES_VALUE_PROPERTY_MANAGER_H_
#define SHARED_VALUES_VALUE_PROPERTY_MANAGER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "shared/values/value_property.h"

class ValuePropertyManager {
 public:
  // Walks a bag by position; keeps the count it saw when made.
  class Iterator {
   public:
    // Owns a new empty bag; not valid.
    Iterator();
    explicit Iterator(ValuePropertyManager* bag);
    // Takes the other's bag without owning it.
    Iterator(const Iterator& other);
    Iterator& operator=(const Iterator& other);
    virtual ~Iterator();

    void Next();
    void Previous();
    // The property at the index; only while valid.
    ValueProperty& Current() const;
    bool IsValid() const { return valid_; }

   private:
    ValuePropertyManager* bag_;
    std::int32_t index_ = 0;
    std::int32_t count_ = 0;
    bool valid_ = false;
    bool owns_bag_ = false;
  };

  ValuePropertyManager() = default;
  ValuePropertyManager(const ValuePropertyManager&) = default;
  ValuePropertyManager& operator=(const ValuePropertyManager&) = default;
  virtual ~ValuePropertyManager();

  // False when `property` is unique and a match is held; else appends a copy.
  bool Add(const ValueProperty& property);
  bool Contains(const ValueProperty& property) const;
  // The first property whose name equals `name` exactly, or null.
  ValueProperty* Find(const std::string& name);
  const ValueProperty* Find(const std::string& name) const;
  // Assigns `property` (flags and serial number included) to the first one of the same name.
  bool Replace(const ValueProperty& property);
  // Erases the first held match, only when `property` is removable.
  bool Remove(const ValueProperty& property);
  // Erases every removable property named exactly `name`.
  void RemoveByName(const std::string& name);
  void Clear();
  void AddAll(const ValuePropertyManager& other);
  std::int32_t GetCount() const;
  Iterator GetIterator();

 private:
  std::vector<ValueProperty> properties_;
};

#endif  // SHARED_VALUES_VALUE_PROPERTY_MANAGER_H_
