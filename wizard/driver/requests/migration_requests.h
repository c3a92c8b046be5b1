// The requests around a migration run: starting and cancelling it, the multi-user mode it runs
// in, undoing an applied migration and validating a path.
#ifndef WIZARD_DRIVER_REQUESTS_MIGRATION_REQUESTS_H_
#define WIZARD_DRIVER_REQUESTS_MIGRATION_REQUESTS_H_

#include <cstdint>
#include <string>

#include "wizard/driver/kyv_engine_request_package.h"

// "StartMigrating": with "Wait" false the engine answers once the run has started.
class StartMigratingRequest : public MethodRequestPackage {
 public:
  explicit StartMigratingRequest(bool wait);
};

// "Cancel". The stop flag is not sent: 1 marks a cancel that ends a running migration for the
// driver's own record, which every cancel of the wizard leaves at 0.
class CancelRequest : public MethodRequestPackage {
 public:
  explicit CancelRequest(std::int32_t stop_flag);

  std::int32_t GetStopFlag() const { return stop_flag_; }

 private:
  std::int32_t stop_flag_;
};

// "GetMultiUser".
class GetMultiUserRequest : public MethodRequestPackage {
 public:
  GetMultiUserRequest();

  bool GetMultiUser() const;
};

// "SetMultiUser".
class SetMultiUserRequest : public MethodRequestPackage {
 public:
  explicit SetMultiUserRequest(bool multi_user);

  // The value this request sends; false when missing.
  bool GetRequestedMultiUser() const;
};

// "Undo": the engine undoes the migration its undo file records.
class UndoKYVDriverRequest : public MethodRequestPackage {
 public:
  UndoKYVDriverRequest();

  bool IsRequestComplete() const override;

  void SetPath(const std::string& path);
};

// "Validate".
class ValidateRequest : public MethodRequestPackage {
 public:
  ValidateRequest();

  void SetPath(const std::string& path);
};

#endif  // WIZARD_DRIVER_REQUESTS_MIGRATION_REQUESTS_H_
