// The one integer argument of an engine or status event, read whatever type it came as.
#ifndef WIZARD_DRIVER_EVENT_ARGUMENTS_H_
#define WIZARD_DRIVER_EVENT_ARGUMENTS_H_

#include "platform/win/types.h"

namespace win {
struct DISPPARAMS;
}

// The first argument as a 4-byte integer; 0 when there is none or it does not convert.
win::LONG LongArgument(const win::DISPPARAMS* params);
inline bool FlagArgument(const win::DISPPARAMS* params) {
  return LongArgument(params) != 0;
}

#endif  // WIZARD_DRIVER_EVENT_ARGUMENTS_H_
