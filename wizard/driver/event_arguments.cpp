/*
 * Reads the event argument at rgvarg[0] as a 32-bit integer, giving 0 when it is absent or cannot
 * be converted.
 */
#include "wizard/driver/event_arguments.h"

#include "platform/com/dispatch.h"
#include "platform/com/variant.h"

win::LONG LongArgument(const win::DISPPARAMS* params) {
  if (!params || params->cArgs < 1 || !params->rgvarg)
    return 0;
  win::ScopedVariant value;
  if (win::FAILED(win::VariantChangeType(value.Get(), &params->rgvarg[0], 0, win::VT_I4)))
    return 0;
  return value->lVal;
}
