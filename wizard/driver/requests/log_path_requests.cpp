/*
 * Reads and writes the engine's three log paths under the same property names, so a path set with
 * the second request is looked up in the first one's reply by the name it was sent under.
 */
#include "wizard/driver/requests/log_path_requests.h"

#include "engine/dispatch/request_names.h"

using namespace request_names;

GetCurrentLogPathsRequest::GetCurrentLogPathsRequest()
    : MethodRequestPackage(kGetCurrentLogPaths) {}

// A success reply with the event and debug paths but no network path is still incomplete.
bool GetCurrentLogPathsRequest::IsReplyComplete() const {
  return HasSuccess() && HasReplyValue(kEventLogPath) && HasReplyValue(kNetworkLogPath) &&
         HasReplyValue(kDebugLogPath);
}

std::string GetCurrentLogPathsRequest::GetEventLogPath() const {
  return GetReplyText(kEventLogPath);
}

std::string GetCurrentLogPathsRequest::GetNetworkLogPath() const {
  return GetReplyText(kNetworkLogPath);
}

std::string GetCurrentLogPathsRequest::GetDebugLogPath() const {
  return GetReplyText(kDebugLogPath);
}

// No path is demanded here, so a request may carry just one of the three.
SetCurrentLogPathsRequest::SetCurrentLogPathsRequest()
    : MethodRequestPackage(kSetCurrentLogPaths) {}

void SetCurrentLogPathsRequest::SetEventLogPath(const std::string& path) {
  AddText(kEventLogPath, path);
}

void SetCurrentLogPathsRequest::SetDebugLogPath(const std::string& path) {
  AddText(kDebugLogPath, path);
}

void SetCurrentLogPathsRequest::SetNetworkLogPath(const std::string& path) {
  AddText(kNetworkLogPath, path);
}
