// "GetCurrentLogPaths" and "SetCurrentLogPaths": where the engine writes its event, network and
// debug logs.
#ifndef WIZARD_DRIVER_REQUESTS_LOG_PATH_REQUESTS_H_
#define WIZARD_DRIVER_REQUESTS_LOG_PATH_REQUESTS_H_

#include <string>

#include "wizard/driver/kyv_engine_request_package.h"

class GetCurrentLogPathsRequest : public MethodRequestPackage {
 public:
  GetCurrentLogPathsRequest();

  // Always complete: the request carries nothing the engine could miss.
  bool IsRequestComplete() const override { return true; }
  // Complete only with all three paths.
  bool IsReplyComplete() const override;

  std::string GetEventLogPath() const;
  std::string GetNetworkLogPath() const;
  std::string GetDebugLogPath() const;
};

// Each path is sent only when its setter was called, in the order of the calls.
class SetCurrentLogPathsRequest : public MethodRequestPackage {
 public:
  SetCurrentLogPathsRequest();

  void SetEventLogPath(const std::string& path);
  void SetDebugLogPath(const std::string& path);
  void SetNetworkLogPath(const std::string& path);
};

#endif  // WIZARD_DRIVER_REQUESTS_LOG_PATH_REQUESTS_H_
