/*
 * Turns a failed connection into an error for the client and a text for the user. Both functions
 * take the same inputs and share ResultOf, so they agree on the reason.
 */
#include "engine/request/migration/refused_connection_error.h"

#include "engine/network/machine.h"
#include "platform/win/error.h"
#include "shared/time/operating_system_info.h"

namespace {

constexpr char kSocketError[] = "SocketError";

// The connection's result, else `socket_error`, else the connection lost.
std::int32_t ResultOf(const Machine* machine, int socket_error) {
  const std::int32_t result = machine ? machine->GetConnectionResult() : 0;
  // Result 0 with socket error 10050 gives 10050; with both 0 it gives kConnectionLost.
  return result != 0 ? result : socket_error != 0 ? socket_error : Machine::kConnectionLost;
}

}  // namespace

ParameterErrorInfo RefusedConnectionError(const Machine* machine, int socket_error) {
  const std::int32_t result = machine ? machine->GetConnectionResult() : 0;
  // The two password results become system errors, so they never reach the SocketError form below.
  if (result == Machine::kIncorrectPassword)
    return ParameterErrorInfo(SystemError(win::ERROR_WRONG_PASSWORD));
  if (result == Machine::kPasswordRequired)
    return ParameterErrorInfo(SystemError(win::ERROR_INVALID_PASSWORD));
  return ParameterErrorInfo(kSocketError, ResultOf(machine, socket_error), std::string(), nullptr);
}

std::string RefusedConnectionText(const Machine* machine, int socket_error) {
  // A temporary machine with empty names is built only to look up the text of the result.
  return Machine(std::string(), std::string(), OperatingSystemInfo(),
                 ResultOf(machine, socket_error))
      .GetConnectionResultText();
}
