// The one flag argument of an engine or status event, read whatever type it came as.
#ifndef WIZARD_DRIVER_EVENT_ARGUMENTS_H_
#define WIZARD_DRIVER_EVENT_ARGUMENTS_H_

#include "platform/com/event_sink.h"

inline bool FlagArgument(const win::DISPPARAMS* params) {
  return win::LongArgument(params) != 0;
}

#endif  // WIZARD_DRIVER_EVENT_ARGUMENTS_H_
