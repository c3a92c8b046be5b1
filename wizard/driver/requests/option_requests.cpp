/*
 * Reads or writes one engine option. The value travels as one property whatever its type, so the
 * type name set with SetType and the getter or setter used for the value must agree; nothing here
 * compares the two.
 */
#include "wizard/driver/requests/option_requests.h"

#include "engine/dispatch/request_names.h"

using namespace request_names;

GetOptionRequest::GetOptionRequest() : MethodRequestPackage(kGetOption) {}

bool GetOptionRequest::IsRequestComplete() const {
  return HasMethod() && HasRequestValue(kName) && HasRequestValue(kType);
}

bool GetOptionRequest::IsReplyComplete() const {
  return HasSuccess() && HasReplyValue(kName) && HasReplyValue(kType) && HasReplyValue(kValue);
}

void GetOptionRequest::SetName(const std::string& name) {
  AddText(kName, name);
}

void GetOptionRequest::SetType(const std::string& type) {
  AddText(kType, type);
}

std::string GetOptionRequest::GetTextValue() const {
  return GetReplyText(kValue);
}

bool GetOptionRequest::GetBooleanValue() const {
  return GetReplyBoolean(kValue);
}

// An option may itself hold -1, so a caller that must tell the two apart checks IsReplyComplete
// first, which needs the value to be there.
std::int32_t GetOptionRequest::GetIntegerValue() const {
  return GetReplyInteger(kValue, -1);
}

SetOptionRequest::SetOptionRequest() : MethodRequestPackage(kSetOption) {}

// All three are needed: a write with a name and a type but no value is incomplete.
bool SetOptionRequest::IsRequestComplete() const {
  return HasMethod() && HasRequestValue(kName) && HasRequestValue(kType) && HasRequestValue(kValue);
}

void SetOptionRequest::SetName(const std::string& name) {
  AddText(kName, name);
}

void SetOptionRequest::SetType(const std::string& type) {
  AddText(kType, type);
}

void SetOptionRequest::SetTextValue(const std::string& value) {
  AddText(kValue, value);
}

void SetOptionRequest::SetBooleanValue(bool value) {
  AddBoolean(kValue, value);
}

void SetOptionRequest::SetIntegerValue(std::int32_t value) {
  AddInteger(kValue, value);
}
