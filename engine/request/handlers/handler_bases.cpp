/*
 * Reads a request's parameters and fails the package when they cannot be read.
 */
#include "engine/request/handlers/handler_bases.h"

#include "platform/win/error.h"

bool ReadParametersOrFail(ProcessPackage& package, ParameterInfo& parameters) {
  if (package.ReadParameters(parameters))
    return true;
  package.Fail(win::ERROR_INVALID_PARAMETER);
  return false;
}
