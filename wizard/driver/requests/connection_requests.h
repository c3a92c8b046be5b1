// The Real-Time connection requests: the destination connects to the source, the source starts
// the server it is reached through, and either side asks whether the connection is up.
#ifndef WIZARD_DRIVER_REQUESTS_CONNECTION_REQUESTS_H_
#define WIZARD_DRIVER_REQUESTS_CONNECTION_REQUESTS_H_

#include <string>

#include "wizard/driver/kyv_engine_request_package.h"

class EncryptedString;

// "CreateClient".
class ClientConnectRequest : public MethodRequestPackage {
 public:
  ClientConnectRequest();

  bool IsRequestComplete() const override;

  void SetIpAddress(const std::string& address);
  // Nothing is sent for a password without cipher bytes.
  void SetPassword(const EncryptedString& password);
};

// "CreateServer".
class StartServerRequest : public MethodRequestPackage {
 public:
  StartServerRequest();

  // Nothing is sent for a password without cipher bytes.
  void SetPassword(const EncryptedString& password);
};

// "IsConnectionAlive": whether the connection to the other machine is up, and which machine
// that is.
class IsConnectionAliveRequest : public MethodRequestPackage {
 public:
  IsConnectionAliveRequest();

  bool IsReplyComplete() const override;

  bool GetAlive() const;
  std::string GetMachineName() const;
  std::string GetMachineIP() const;
};

#endif  // WIZARD_DRIVER_REQUESTS_CONNECTION_REQUESTS_H_
