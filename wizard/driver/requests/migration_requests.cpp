/*
 * Builds the requests that start, cancel, undo and validate, and those for the multi-user mode.
 * Flags are constructor arguments, so a request cannot exist without them; paths come through
 * setters and can be missing.
 */
#include "wizard/driver/requests/migration_requests.h"

#include "engine/dispatch/request_names.h"

using namespace request_names;

StartMigratingRequest::StartMigratingRequest(bool wait) : MethodRequestPackage(kStartMigrating) {
  AddBoolean(kWait, wait);
}

CancelRequest::CancelRequest(std::int32_t stop_flag)
    : MethodRequestPackage(kCancel), stop_flag_(stop_flag) {}

GetMultiUserRequest::GetMultiUserRequest() : MethodRequestPackage(kGetMultiUser) {}

bool GetMultiUserRequest::GetMultiUser() const {
  return GetReplyBoolean(kIsMultiUser);
}

SetMultiUserRequest::SetMultiUserRequest(bool multi_user) : MethodRequestPackage(kSetMultiUser) {
  AddBoolean(kIsMultiUser, multi_user);
}

// Looks in the request, not the reply, so the value is still known when the engine answers a set
// with a bare success.
bool SetMultiUserRequest::GetRequestedMultiUser() const {
  const ValueProperty* value = GetRequest().Find(kIsMultiUser);
  return value && value->GetBoolean();
}

UndoKYVDriverRequest::UndoKYVDriverRequest() : MethodRequestPackage(kUndo) {}

bool UndoKYVDriverRequest::IsRequestComplete() const {
  return HasMethod() && HasRequestValue(kPath);
}

void UndoKYVDriverRequest::SetPath(const std::string& path) {
  AddText(kPath, path);
}

ValidateRequest::ValidateRequest() : MethodRequestPackage(kValidate) {}

// No IsRequestComplete in this class asks for the path, unlike in UndoKYVDriverRequest.
void ValidateRequest::SetPath(const std::string& path) {
  AddText(kPath, path);
}
