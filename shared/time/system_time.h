// A point in time or a span, in 100-nanosecond intervals (FILETIME's unit), in UTC or local time.
// Comparisons are fuzzy at the extremes: anything within a day of the smallest or largest value
// equals that value, and a local time equals the UTC time of the same instant.
#ifndef SHARED_TIME_SYSTEM_TIME_H_
#define SHARED_TIME_SYSTEM_TIME_H_

#include <cstdint>

#include "platform/win/types.h"
#include "shared/time/time_export.h"

namespace Talvora {

class TALVORA_TIME_EXPORT SystemTime {
 public:
  enum ETimeType { kUtc = 0, kLocal = 1 };

  SystemTime() = default;
  SystemTime(std::uint64_t value, ETimeType type) : value_(value), type_(type) {}
  // The FILETIME as it is; `type` says how to read it.
  SystemTime(const win::FILETIME& time, ETimeType type);
  // 0 when the SYSTEMTIME is not a valid date; the type is `type` either way.
  SystemTime(const win::SYSTEMTIME& time, ETimeType type);
  // A copy converted to `type`.
  SystemTime(ETimeType type, const SystemTime& other);
  SystemTime(const SystemTime& other) = default;
  SystemTime& operator=(const SystemTime& other) = default;
  virtual ~SystemTime() = default;

  virtual bool operator==(const SystemTime& other) const;
  virtual bool operator!=(const SystemTime& other) const;
  virtual bool operator<(const SystemTime& other) const;
  virtual bool operator<=(const SystemTime& other) const;
  virtual bool operator>(const SystemTime& other) const;
  virtual bool operator>=(const SystemTime& other) const;
  // Raw 64-bit arithmetic, wrapping; the result is a UTC-typed value whatever the operands.
  virtual SystemTime& operator-=(const SystemTime& other);
  virtual SystemTime& operator+=(const SystemTime& other);
  virtual operator std::uint64_t() const;
  virtual operator win::FILETIME() const;
  // The raw value as calendar fields, without converting the type.
  virtual operator win::SYSTEMTIME() const;
  // Within one day of either end of the range.
  virtual bool IsExtreme() const;
  // Converts the value to `type` (saturating where the conversion wraps); returns this object.
  virtual SystemTime& Type(ETimeType type);
  virtual ETimeType Type() const;

  // Time since the system started, as a span.
  static SystemTime AliveTime();
  // Now, in UTC.
  static SystemTime ClockTime();
  static std::uint64_t ExtremeRange() { return 864000000000ULL; }
  static std::uint64_t IntervalsPerSecond() { return 10000000ULL; }
  static SystemTime MinTime() { return SystemTime(0, kUtc); }
  static SystemTime MaxTime() { return SystemTime(~0ULL, kUtc); }

 protected:
  // The value all comparisons rest on.
  virtual std::uint64_t FuzzyTime() const;

 private:
  std::uint64_t value_ = 0;
  ETimeType type_ = kUtc;
};

TALVORA_TIME_EXPORT SystemTime operator+(const SystemTime& left, const SystemTime& right);
TALVORA_TIME_EXPORT SystemTime operator-(const SystemTime& left, const SystemTime& right);
// The two's complement of the raw value, UTC-typed.
TALVORA_TIME_EXPORT SystemTime operator-(const SystemTime& time);

}  // namespace Talvora

#endif  // SHARED_TIME_SYSTEM_TIME_H_
