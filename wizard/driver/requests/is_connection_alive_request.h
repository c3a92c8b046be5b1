// "IsConnectionAlive": whether the Real-Time connection to the other machine is up, and which
// machine that is.
#ifndef WIZARD_DRIVER_REQUESTS_IS_CONNECTION_ALIVE_REQUEST_H_
#define WIZARD_DRIVER_REQUESTS_IS_CONNECTION_ALIVE_REQUEST_H_

#include <string>

#include "wizard/driver/kyv_engine_request_package.h"

inline constexpr char kIsConnectionAliveMethod[] = "IsConnectionAlive";

// The method name, added by the constructor, is the whole request, so it is complete from the
// start. Only the reply is checked for content.
class IsConnectionAliveRequest : public ValueRequestPackage {
 public:
  IsConnectionAliveRequest();

  std::string MethodName() const override { return kIsConnectionAliveMethod; }
  bool IsRequestComplete() const override { return HasMethod(); }
  bool IsReplyComplete() const override;
  std::int32_t Status() const override { return StatusFromReply(); }

  // Read it after IsReplyComplete, which makes sure the value is there; the two texts below are
  // not covered by that check.
  bool GetAlive() const { return GetReplyBoolean("Alive"); }
  std::string GetMachineName() const { return GetReplyText("MachineName"); }
  std::string GetMachineIP() const { return GetReplyText("MachineIP"); }
};

#endif  // WIZARD_DRIVER_REQUESTS_IS_CONNECTION_ALIVE_REQUEST_H_
