// What a client of the engine is told of a connection to a source that did not stand.
#ifndef ENGINE_REQUEST_MIGRATION_REFUSED_CONNECTION_ERROR_H_
#define ENGINE_REQUEST_MIGRATION_REFUSED_CONNECTION_ERROR_H_

#include <string>

#include "engine/request/parameter_info.h"

class Machine;

// How a connection that did not stand is reported to a client: an incorrect password as the
// system error 1323, a missing one as 86, anything else as "SocketError" with the connection's
// result, or with `socket_error` (else 3, the connection lost) when there is no machine or result.
ParameterErrorInfo RefusedConnectionError(const Machine* machine, int socket_error);

// The engine's text for the same connection result (texts 9513 to 9517), or the system's text for
// a result that has none.
std::string RefusedConnectionText(const Machine* machine, int socket_error);

#endif  // ENGINE_REQUEST_MIGRATION_REFUSED_CONNECTION_ERROR_H_
