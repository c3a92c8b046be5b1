// Measures a scope: the caller's time holds the scope's duration when the scope ends.
#ifndef SHARED_TIME_AUTO_TIME_STAMP_H_
#define SHARED_TIME_AUTO_TIME_STAMP_H_

#include "shared/time/system_time.h"

namespace Talvora {

class TALVORA_TIME_EXPORT AutoTimeStamp {
 public:
  // Sets `time` to the time since the system started.
  explicit AutoTimeStamp(SystemTime& time);
  AutoTimeStamp(const AutoTimeStamp&) = delete;
  // Takes the other's time: both then write to it when they end.
  AutoTimeStamp& operator=(const AutoTimeStamp&) = default;
  // Sets `time` to the time since the system started minus what it holds now.
  ~AutoTimeStamp();

 private:
  SystemTime* time_;
};

}  // namespace Talvora

#endif  // SHARED_TIME_AUTO_TIME_STAMP_H_
