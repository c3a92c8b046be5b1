/*
 * Fills the request: the method name at construction, the path from SetPath. IsRequestComplete
 * does not notice a missing path.
 */
#include "wizard/driver/requests/get_expand_environment_path_request.h"

GetExpandEnvironmentPathRequest::GetExpandEnvironmentPathRequest() {
  GetRequest().Add(ValueProperty("Method", kGetExpandEnvironmentPathMethod, true, true));
}

void GetExpandEnvironmentPathRequest::SetPath(const std::string& path) {
  GetRequest().Add(ValueProperty("Path", path, true, true));
}
