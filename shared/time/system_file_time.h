// The three times of one file, in the order of a file's find data.
#ifndef SHARED_TIME_SYSTEM_FILE_TIME_H_
#define SHARED_TIME_SYSTEM_FILE_TIME_H_

#include <array>

#include "shared/time/system_time.h"

namespace Talvora {

class TALVORA_TIME_EXPORT SystemFileTime {
 public:
  enum EFileTimeType { kCreationTime = 0, kLastAccessTime = 1, kLastWriteTime = 2 };

  SystemFileTime() = default;
  SystemFileTime(const SystemFileTime& other) = default;
  SystemFileTime& operator=(const SystemFileTime& other) = default;

  virtual bool operator==(const SystemFileTime& other) const;
  virtual bool operator!=(const SystemFileTime& other) const;
  // `type` must be one of the three; any other index leaves the times unchanged.
  virtual SystemFileTime& Time(EFileTimeType type, const SystemTime& time);
  // Zero time for an index that is not one of the three.
  virtual SystemTime Time(EFileTimeType type) const;

 private:
  std::array<SystemTime, 3> times_;
};

}  // namespace Talvora

#endif  // SHARED_TIME_SYSTEM_FILE_TIME_H_
