#include "shared/values/value_property.h"

#include <atomic>
#include <cmath>
#include <string_view>

#include "shared/errors/string_utility.h"
#include "shared/paths/wild_card_string.h"

namespace {

std::atomic<std::int32_t> g_next_serial_number{0};

}  // namespace

ValueProperty::ValueProperty() = default;

ValueProperty::ValueProperty(const std::string& name,
                             Type type,
                             Value value,
                             bool removable,
                             bool unique)
    : type_(type),
      name_(name),
      removable_(removable),
      unique_(unique),
      serial_number_(g_next_serial_number.fetch_add(1)),
      value_(std::move(value)) {}

ValueProperty::ValueProperty(const std::string& name,
                             std::int32_t value,
                             bool removable,
                             bool unique)
    : ValueProperty(name, kInteger, Value(value), removable, unique) {}

ValueProperty::ValueProperty(const std::string& name, double value, bool removable, bool unique)
    : ValueProperty(name, kReal, Value(value), removable, unique) {}

ValueProperty::ValueProperty(const std::string& name, bool value, bool removable, bool unique)
    : ValueProperty(name, kBoolean, Value(value), removable, unique) {}

ValueProperty::ValueProperty(const std::string& name,
                             const std::string& value,
                             bool removable,
                             bool unique)
    : ValueProperty(name, kText, Value(value), removable, unique) {}

ValueProperty::ValueProperty(const std::string& name,
                             const char* value,
                             bool removable,
                             bool unique)
    : ValueProperty(name, std::string(value ? value : ""), removable, unique) {}

ValueProperty::ValueProperty(const std::string& name, Type type, bool removable, bool unique)
    : ValueProperty(name,
                    type,
                    type == kInteger   ? Value(std::int32_t{0})
                    : type == kReal    ? Value(0.0)
                    : type == kBoolean ? Value(false)
                    : type == kText    ? Value(std::string())
                                       : Value(),
                    removable,
                    unique) {}

ValueProperty::~ValueProperty() = default;

bool ValueProperty::Matches(const ValueProperty& other) const {
  if (this == &other) {
    return true;
  }
  if (type_ != other.type_) {
    return false;
  }
  if (!WildCardString(other.name_).Matches(name_)) {
    return false;
  }
  switch (type_) {
    case kInteger:
      return GetInteger() == other.GetInteger();
    case kReal: {
      const double a = GetReal();
      const double b = other.GetReal();
      return a == b || std::isunordered(a, b);
    }
    case kBoolean:
      return GetBoolean() == other.GetBoolean();
    case kText:
      return GetText() == other.GetText();
    default:
      return false;
  }
}

std::int32_t ValueProperty::GetInteger() const {
  const auto* value = std::get_if<std::int32_t>(&value_);
  return value ? *value : 0;
}

double ValueProperty::GetReal() const {
  const auto* value = std::get_if<double>(&value_);
  return value ? *value : 0.0;
}

bool ValueProperty::GetBoolean() const {
  const auto* value = std::get_if<bool>(&value_);
  return value ? *value : false;
}

std::string ValueProperty::GetText() const {
  const auto* value = std::get_if<std::string>(&value_);
  return value ? *value : std::string();
}
