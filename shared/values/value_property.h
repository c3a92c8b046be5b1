// One named, typed value (an integer, a real number, a yes/no value or a text) with the two flags
// that tell a property bag how to treat it.
#ifndef SHARED_VALUES_VALUE_PROPERTY_H_
#define SHARED_VALUES_VALUE_PROPERTY_H_

#include <cstdint>
#include <string>
#include <variant>

class ValueProperty {
 public:
  enum Type : std::int32_t { kNone = 0, kInteger = 1, kReal = 2, kBoolean = 3, kText = 4 };

  // Type 0, no name, no serial number taken.
  ValueProperty();
  // Each of these takes the next process-wide serial number.
  ValueProperty(const std::string& name, std::int32_t value, bool removable, bool unique);
  ValueProperty(const std::string& name, double value, bool removable, bool unique);
  ValueProperty(const std::string& name, bool value, bool removable, bool unique);
  ValueProperty(const std::string& name, const std::string& value, bool removable, bool unique);
  ValueProperty(const std::string& name, const char* value, bool removable, bool unique);
  // The given type with a zero value (an empty text for type 4).
  ValueProperty(const std::string& name, Type type, bool removable, bool unique);
  ValueProperty(const ValueProperty&) = default;
  ValueProperty& operator=(const ValueProperty&) = default;
  virtual ~ValueProperty();

  // Same object; else same type, this name matching `other`'s name as a case-insensitive
  // wild-card pattern, and equal values (unordered reals count as equal). Type 0 never matches.
  bool Matches(const ValueProperty& other) const;

  Type GetType() const { return type_; }
  const std::string& GetName() const { return name_; }
  bool IsRemovable() const { return removable_; }
  bool IsUnique() const { return unique_; }
  std::int32_t GetSerialNumber() const { return serial_number_; }

  // The value of the held type; the zero value of the asked type otherwise.
  std::int32_t GetInteger() const;
  double GetReal() const;
  bool GetBoolean() const;
  std::string GetText() const;

 private:
  using Value = std::variant<std::monostate, std::int32_t, double, bool, std::string>;

  ValueProperty(const std::string& name, Type type, Value value, bool removable, bool unique);

  Type type_ = kNone;
  std::string name_;
  bool removable_ = false;
  bool unique_ = false;
  std::int32_t serial_number_ = 0;
  Value value_;
};

#endif  // SHARED_VALUES_VALUE_PROPERTY_H_
