#include "shared/time/system_file_time.h"

namespace Talvora {
namespace {

bool IsIndex(SystemFileTime::EFileTimeType type) {
  return type >= SystemFileTime::kCreationTime && type <= SystemFileTime::kLastWriteTime;
}

}  // namespace

bool SystemFileTime::operator==(const SystemFileTime& other) const {
  for (std::size_t i = 0; i < times_.size(); ++i) {
    if (times_[i] != other.times_[i])
      return false;
  }
  return true;
}

bool SystemFileTime::operator!=(const SystemFileTime& other) const {
  return !(*this == other);
}

SystemFileTime& SystemFileTime::Time(EFileTimeType type, const SystemTime& time) {
  if (IsIndex(type))
    times_[type] = time;
  return *this;
}

SystemTime SystemFileTime::Time(EFileTimeType type) const {
  return IsIndex(type) ? times_[type] : SystemTime();
}

}  // namespace Talvora
