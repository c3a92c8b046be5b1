/*
 * Asks the engine to expand a path, and reads or sets its installation folder. The expansion uses
 * one property name both ways: SetPath fills the request and GetPath reads the reply, so it does
 * not return what was set.
 */
#include "wizard/driver/requests/path_requests.h"

#include "engine/dispatch/request_names.h"

using namespace request_names;

GetExpandEnvironmentPathRequest::GetExpandEnvironmentPathRequest()
    : MethodRequestPackage(kGetExpandEnvironmentPath) {}

void GetExpandEnvironmentPathRequest::SetPath(const std::string& path) {
  AddText(kPath, path);
}

std::string GetExpandEnvironmentPathRequest::GetPath() const {
  return GetReplyText(kPath);
}

GetInstallPathRequest::GetInstallPathRequest() : MethodRequestPackage(kGetInstallPath) {}

std::string GetInstallPathRequest::GetPath() const {
  return GetReplyText(kPath);
}

SetInstallPathRequest::SetInstallPathRequest(const std::string& path)
    : MethodRequestPackage(kSetInstallPath) {
  AddText(kPath, path);
}
