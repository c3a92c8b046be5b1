#include "shared/time/auto_time_stamp.h"

namespace Talvora {

AutoTimeStamp::AutoTimeStamp(SystemTime& time) : time_(&time) {
  *time_ = SystemTime::AliveTime();
}

AutoTimeStamp::~AutoTimeStamp() {
  *time_ = SystemTime::AliveTime() - *time_;
}

}  // namespace Talvora
