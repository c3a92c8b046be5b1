#include "engine/request/migration/refused_connection_error.h"

#include "engine/network/machine.h"
#include "platform/win/error.h"

namespace {

constexpr char kSocketError[] = "SocketError";

}  // namespace

ParameterErrorInfo RefusedConnectionError(const Machine* machine, int socket_error) {
  const std::int32_t result = machine ? machine->GetConnectionResult() : 0;
  if (result == Machine::kIncorrectPassword)
    return ParameterErrorInfo(SystemError(win::ERROR_WRONG_PASSWORD));
  if (result == Machine::kPasswordRequired)
    return ParameterErrorInfo(SystemError(win::ERROR_INVALID_PASSWORD));
  const std::int32_t code = result != 0         ? result
                            : socket_error != 0 ? socket_error
                                                : Machine::kConnectionLost;
  return ParameterErrorInfo(kSocketError, code, std::string(), nullptr);
}
