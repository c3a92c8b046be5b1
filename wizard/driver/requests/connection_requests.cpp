/*
 * Fills the Real-Time connection requests and reads the reply to one of them, by property name. A
 * constructor fixes the method, setters add the values, and the completeness checks tell whether
 * enough is there to send or to read.
 */
#include "wizard/driver/requests/connection_requests.h"

#include "engine/dispatch/request_names.h"

using namespace request_names;

ClientConnectRequest::ClientConnectRequest() : MethodRequestPackage(kCreateClient) {}

bool ClientConnectRequest::IsRequestComplete() const {
  return HasMethod() && HasRequestValue(kIpAddress);
}

void ClientConnectRequest::SetIpAddress(const std::string& address) {
  AddText(kIpAddress, address);
}

// A request without a password is still complete: only the method and the address are checked.
void ClientConnectRequest::SetPassword(const EncryptedString& password) {
  AddPassword(password, false);
}

StartServerRequest::StartServerRequest() : MethodRequestPackage(kCreateServer) {}

void StartServerRequest::SetPassword(const EncryptedString& password) {
  AddPassword(password, false);
}

IsConnectionAliveRequest::IsConnectionAliveRequest() : MethodRequestPackage(kIsConnectionAlive) {}

// A missing machine name or address does not make the reply incomplete.
bool IsConnectionAliveRequest::IsReplyComplete() const {
  return HasSuccess() && HasReplyValue(kAlive);
}

bool IsConnectionAliveRequest::GetAlive() const {
  return GetReplyBoolean(kAlive);
}

std::string IsConnectionAliveRequest::GetMachineName() const {
  return GetReplyText(kMachineName);
}

std::string IsConnectionAliveRequest::GetMachineIP() const {
  return GetReplyText(kMachineIP);
}
