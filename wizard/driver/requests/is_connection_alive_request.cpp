/*
 * Names the method at construction, and accepts a reply only when it reports success and carries
 * "Alive".
 */
#include "wizard/driver/requests/is_connection_alive_request.h"

IsConnectionAliveRequest::IsConnectionAliveRequest() {
  GetRequest().Add(ValueProperty("Method", kIsConnectionAliveMethod, true, true));
}

bool IsConnectionAliveRequest::IsReplyComplete() const {
  return HasSuccess() && GetReply().Find("Alive") != nullptr;
}
