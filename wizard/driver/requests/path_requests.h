// The path requests: expanding a path's environment variables on the engine's machine, and
// reading or setting the engine's installation folder.
#ifndef WIZARD_DRIVER_REQUESTS_PATH_REQUESTS_H_
#define WIZARD_DRIVER_REQUESTS_PATH_REQUESTS_H_

#include <string>

#include "wizard/driver/kyv_engine_request_package.h"

// "GetExpandEnvironmentPath".
class GetExpandEnvironmentPathRequest : public MethodRequestPackage {
 public:
  GetExpandEnvironmentPathRequest();

  void SetPath(const std::string& path);
  // The expanded path; empty when the reply has none.
  std::string GetPath() const;
};

// "GetInstallPath".
class GetInstallPathRequest : public MethodRequestPackage {
 public:
  GetInstallPathRequest();

  std::string GetPath() const;
};

// "SetInstallPath".
class SetInstallPathRequest : public MethodRequestPackage {
 public:
  explicit SetInstallPathRequest(const std::string& path);
};

#endif  // WIZARD_DRIVER_REQUESTS_PATH_REQUESTS_H_
