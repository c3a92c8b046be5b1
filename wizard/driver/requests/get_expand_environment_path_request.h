// "GetExpandEnvironmentPath": the engine expands the environment variables of a path.
#ifndef WIZARD_DRIVER_REQUESTS_GET_EXPAND_ENVIRONMENT_PATH_REQUEST_H_
#define WIZARD_DRIVER_REQUESTS_GET_EXPAND_ENVIRONMENT_PATH_REQUEST_H_

#include <string>

#include "wizard/driver/kyv_engine_request_package.h"

inline constexpr char kGetExpandEnvironmentPathMethod[] = "GetExpandEnvironmentPath";

class GetExpandEnvironmentPathRequest : public ValueRequestPackage {
 public:
  GetExpandEnvironmentPathRequest();

  std::string MethodName() const override { return kGetExpandEnvironmentPathMethod; }
  bool IsRequestComplete() const override { return HasMethod(); }
  bool IsReplyComplete() const override { return HasSuccess(); }
  std::int32_t Status() const override { return StatusFromReply(); }

  void SetPath(const std::string& path);
  // The expanded path; empty when the reply has none.
  std::string GetPath() const { return GetReplyText("Path"); }
};

#endif  // WIZARD_DRIVER_REQUESTS_GET_EXPAND_ENVIRONMENT_PATH_REQUEST_H_
