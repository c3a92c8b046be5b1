#include "shared/time/system_time.h"

#include "platform/win/system_time.h"
#include "platform/win/thread.h"

namespace Talvora {
namespace {

win::FILETIME ToFileTime(std::uint64_t value) {
  return win::FILETIME{static_cast<win::DWORD>(value), static_cast<win::DWORD>(value >> 32)};
}

std::uint64_t FromFileTime(const win::FILETIME& time) {
  return static_cast<std::uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

}  // namespace

SystemTime::SystemTime(const win::FILETIME& time, ETimeType type)
    : value_(FromFileTime(time)), type_(type) {}

SystemTime::SystemTime(const win::SYSTEMTIME& time, ETimeType type) : type_(type) {
  win::FILETIME converted{};
  if (win::SystemTimeToFileTime(&time, &converted))
    value_ = FromFileTime(converted);
}

SystemTime::SystemTime(ETimeType type, const SystemTime& other) : SystemTime(other) {
  Type(type);
}

bool SystemTime::operator==(const SystemTime& other) const {
  return this == &other || FuzzyTime() == other.FuzzyTime();
}

bool SystemTime::operator!=(const SystemTime& other) const {
  return !(*this == other);
}

bool SystemTime::operator<(const SystemTime& other) const {
  return this != &other && FuzzyTime() < other.FuzzyTime();
}

bool SystemTime::operator<=(const SystemTime& other) const {
  return !(*this > other);
}

bool SystemTime::operator>(const SystemTime& other) const {
  return this != &other && FuzzyTime() > other.FuzzyTime();
}

bool SystemTime::operator>=(const SystemTime& other) const {
  return !(*this < other);
}

SystemTime& SystemTime::operator-=(const SystemTime& other) {
  value_ -= other.value_;
  type_ = kUtc;
  return *this;
}

SystemTime& SystemTime::operator+=(const SystemTime& other) {
  value_ += other.value_;
  type_ = kUtc;
  return *this;
}

SystemTime::operator std::uint64_t() const {
  return value_;
}

SystemTime::operator win::FILETIME() const {
  return ToFileTime(value_);
}

SystemTime::operator win::SYSTEMTIME() const {
  // A value the calendar cannot hold (bit 63 set) gives all zero fields.
  win::SYSTEMTIME fields{};
  const win::FILETIME time = ToFileTime(value_);
  if (!win::FileTimeToSystemTime(&time, &fields))
    fields = win::SYSTEMTIME{};
  return fields;
}

bool SystemTime::IsExtreme() const {
  return value_ < ExtremeRange() || value_ > ~0ULL - ExtremeRange();
}

SystemTime& SystemTime::Type(ETimeType type) {
  if (type == type_)
    return *this;
  const std::uint64_t old_value = value_;
  const win::FILETIME from = ToFileTime(old_value);
  win::FILETIME to = from;
  if (type == kLocal)
    win::FileTimeToLocalFileTime(&from, &to);
  else
    win::LocalFileTimeToFileTime(&from, &to);
  value_ = FromFileTime(to);
  const std::uint64_t top_bit = 1ULL << 63;
  if ((value_ & top_bit) != (old_value & top_bit))
    value_ = (value_ & top_bit) ? 0 : ~0ULL;
  type_ = type;
  return *this;
}

SystemTime::ETimeType SystemTime::Type() const {
  return type_;
}

SystemTime SystemTime::AliveTime() {
  return SystemTime(static_cast<std::uint64_t>(win::GetTickCount()) * 10000, kUtc);
}

SystemTime SystemTime::ClockTime() {
  win::FILETIME now{};
  win::GetSystemTimeAsFileTime(&now);
  return SystemTime(now, kUtc);
}

std::uint64_t SystemTime::FuzzyTime() const {
  if (value_ < ExtremeRange())
    return 0;
  if (value_ > ~0ULL - ExtremeRange())
    return ~0ULL;
  if (type_ == kLocal)
    return static_cast<std::uint64_t>(SystemTime(kUtc, *this));
  return value_;
}

SystemTime operator+(const SystemTime& left, const SystemTime& right) {
  SystemTime result(left);
  result += right;
  return result;
}

SystemTime operator-(const SystemTime& left, const SystemTime& right) {
  SystemTime result(left);
  result -= right;
  return result;
}

SystemTime operator-(const SystemTime& time) {
  return SystemTime(~static_cast<std::uint64_t>(time) + 1, SystemTime::kUtc);
}

}  // namespace Talvora
