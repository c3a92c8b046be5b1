// The value of one option as the options file types it: none (missing or unreadable), an
// INTEGER, a BOOLEAN or a STRING (ANSI text).
#ifndef SERVERS_OPTIONS_OPTION_VALUE_H_
#define SERVERS_OPTIONS_OPTION_VALUE_H_

#include <cstdint>
#include <limits>
#include <string>
#include <variant>

using OptionValue = std::variant<std::monostate, std::int32_t, bool, std::string>;

// The range an integer option may take; a file gives one only when min < max.
struct OptionRange {
  std::int32_t minimum = 0;
  std::int32_t maximum = std::numeric_limits<std::int32_t>::max();

  std::int32_t Clamp(std::int32_t value) const {
    return value < minimum ? minimum : (value > maximum ? maximum : value);
  }
};

inline bool IsEmpty(const OptionValue& value) {
  return std::holds_alternative<std::monostate>(value);
}

#endif  // SERVERS_OPTIONS_OPTION_VALUE_H_
