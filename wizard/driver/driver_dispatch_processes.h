// The process of every request name a driver registers. Each runs the SOAP transaction of its
// package, judges the reply and records the outcome in the driver's property bag: the flags the
// wizard asks the driver about ("IsMigratable", "IsMigrating", "IsMigrated", "IsMultiUser") and,
// on failure, an "Error" code for the ErrorTranslator. Execute answers whether the request
// succeeded; that answer is what the driver's Send returns.
#ifndef WIZARD_DRIVER_DRIVER_DISPATCH_PROCESSES_H_
#define WIZARD_DRIVER_DRIVER_DISPATCH_PROCESSES_H_

#include <cstdint>
#include <optional>

#include "wizard/driver/generic_dispatch_process.h"

// How most requests are judged, as data.
struct DispatchJudgement {
  enum class Success {
    // The transaction ran, the reply is complete and says success.
    kComplete,
    // The reply says success, whatever the transaction returned.
    kStatus,
  };
  enum class ErrorWhen {
    kNever,
    // Only when the transaction ran to a complete reply.
    kAnswered,
    // Only when the transaction ran and the reply is a fault.
    kFaulted,
    // Whenever the request did not succeed, a failed engine call included.
    kAlways,
  };

  Success success = Success::kComplete;
  // The bag is emptied before the transaction, removing the outcome of every earlier request.
  bool clears = false;
  // Success adds "IsMigratable" = true.
  bool migratable = false;
  ErrorWhen error_when = ErrorWhen::kNever;
  std::int32_t error = 0;
};

class DriverDispatchProcess : public GenericDispatchProcess {
 public:
  using GenericDispatchProcess::GenericDispatchProcess;

 protected:
  // The transaction: false when the engine call failed or the reply was no envelope.
  bool Transact() { return GenericDispatchProcess::Execute(); }
  bool IsStatusSuccess() const;
  bool IsCompleteSuccess(bool transacted) const;
  // The reply's "faultcode" as a number; none unless the reply was a fault.
  std::optional<std::int32_t> GetFaultCode() const;
  // Adds a removable, unique property to the driver's bag.
  void AddToBag(const ValueProperty& property);
  void AddError(std::int32_t code);
  void ClearBag();
  bool IsBagMigratable() const;
  // Every "Error" and "IsMultiUser" goes, then "IsMultiUser" is the given value.
  void RecordMultiUser(bool multi_user);
};

// A request judged by a DispatchJudgement.
class JudgedDispatchProcess : public DriverDispatchProcess {
 public:
  bool Execute() override;

 protected:
  JudgedDispatchProcess(const KYVEngineRequestPackagePtr& package,
                        const DispatchJudgement& judgement);

 private:
  DispatchJudgement judgement_;
};

// The processes judged by a table; each constructor gives its judgement.
class DriverCreateKYVFileProcess : public JudgedDispatchProcess {
 public:
  explicit DriverCreateKYVFileProcess(const KYVEngineRequestPackagePtr& package);
};

class DriverCreateServerProcess : public JudgedDispatchProcess {
 public:
  explicit DriverCreateServerProcess(const KYVEngineRequestPackagePtr& package);
};

class DriverGetCurrentLogPathsProcess : public JudgedDispatchProcess {
 public:
  explicit DriverGetCurrentLogPathsProcess(const KYVEngineRequestPackagePtr& package);
};

class DriverGetExpandEnvironmentPathProcess : public JudgedDispatchProcess {
 public:
  explicit DriverGetExpandEnvironmentPathProcess(const KYVEngineRequestPackagePtr& package);
};

class DriverGetFileSummaryProcess : public JudgedDispatchProcess {
 public:
  explicit DriverGetFileSummaryProcess(const KYVEngineRequestPackagePtr& package);
};

class DriverGetInstallPathProcess : public JudgedDispatchProcess {
 public:
  explicit DriverGetInstallPathProcess(const KYVEngineRequestPackagePtr& package);
};

class DriverGetOptionProcess : public JudgedDispatchProcess {
 public:
  explicit DriverGetOptionProcess(const KYVEngineRequestPackagePtr& package);
};

class DriverIsConnectionAliveProcess : public JudgedDispatchProcess {
 public:
  explicit DriverIsConnectionAliveProcess(const KYVEngineRequestPackagePtr& package);
};

class DriverLoadKYVFileProcess : public JudgedDispatchProcess {
 public:
  explicit DriverLoadKYVFileProcess(const KYVEngineRequestPackagePtr& package);
};

class DriverLoadTemplateProcess : public JudgedDispatchProcess {
 public:
  explicit DriverLoadTemplateProcess(const KYVEngineRequestPackagePtr& package);
};

class DriverSaveTemplateProcess : public JudgedDispatchProcess {
 public:
  explicit DriverSaveTemplateProcess(const KYVEngineRequestPackagePtr& package);
};

class DriverSetCurrentLogPathsProcess : public JudgedDispatchProcess {
 public:
  explicit DriverSetCurrentLogPathsProcess(const KYVEngineRequestPackagePtr& package);
};

class DriverSetInstallPathProcess : public JudgedDispatchProcess {
 public:
  explicit DriverSetInstallPathProcess(const KYVEngineRequestPackagePtr& package);
};

class DriverSetOptionProcess : public JudgedDispatchProcess {
 public:
  explicit DriverSetOptionProcess(const KYVEngineRequestPackagePtr& package);
};

class DriverSetOptionsFileProcess : public JudgedDispatchProcess {
 public:
  explicit DriverSetOptionsFileProcess(const KYVEngineRequestPackagePtr& package);
};

class DriverUndoProcess : public JudgedDispatchProcess {
 public:
  explicit DriverUndoProcess(const KYVEngineRequestPackagePtr& package);
};

class DriverValidateProcess : public JudgedDispatchProcess {
 public:
  explicit DriverValidateProcess(const KYVEngineRequestPackagePtr& package);
};

// Success ends the migration's record only for a cancel with stop flag 1; answers whether the
// engine accepted the cancel.
class DriverCancelProcess : public DriverDispatchProcess {
 public:
  using DriverDispatchProcess::DriverDispatchProcess;
  bool Execute() override;
};

// A refused password is "Error" 7 (fault 86 or 1323); any other fault 1.
class DriverCheckStorageSecurityProcess : public DriverDispatchProcess {
 public:
  using DriverDispatchProcess::DriverDispatchProcess;
  bool Execute() override;
};

// The connection to the source: fault 86 is "Error" 7, 1323 is 8, any other fault 2.
class DriverCreateClientProcess : public DriverDispatchProcess {
 public:
  using DriverDispatchProcess::DriverDispatchProcess;
  bool Execute() override;
};

// Refused until something migratable was accepted on the driver.
class DriverGetMultiUserProcess : public DriverDispatchProcess {
 public:
  using DriverDispatchProcess::DriverDispatchProcess;
  bool Initialize() override;
  bool Execute() override;
};

// Refused until something migratable was accepted on the driver.
class DriverSetMultiUserProcess : public DriverDispatchProcess {
 public:
  using DriverDispatchProcess::DriverDispatchProcess;
  bool Initialize() override;
  bool Execute() override;
};

// Follows the engine's status before starting, so that the end of the run turns "IsMigrating"
// off.
class DriverStartMigratingProcess : public DriverDispatchProcess {
 public:
  using DriverDispatchProcess::DriverDispatchProcess;
  bool Execute() override;
};

#endif  // WIZARD_DRIVER_DRIVER_DISPATCH_PROCESSES_H_
