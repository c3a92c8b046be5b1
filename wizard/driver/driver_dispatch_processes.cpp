/*
 * Turns engine replies into a true or false answer plus entries in the driver's property bag. Most
 * requests differ only in data: a constructor picks a DispatchJudgement, and the shared
 * JudgedDispatchProcess::Execute clears, transacts, tests and records as it says. The others have
 * their own Execute because their outcome depends on the fault code, the request's own values or
 * the status sink. The bag links the requests: a successful load or create sets "IsMigratable",
 * which the multi-user requests need before they initialize. The helpers accept a missing bag and
 * then record nothing.
 */
#include "wizard/driver/driver_dispatch_processes.h"

#include <cstdlib>

#include "shared/values/value_property_manager.h"
#include "wizard/driver/driver_status_event_handler.h"
#include "wizard/driver/requests/migration_requests.h"
#include "wizard/driver/status_handlers.h"

namespace {

using Success = DispatchJudgement::Success;
using ErrorWhen = DispatchJudgement::ErrorWhen;

constexpr char kError[] = "Error";
// Looked up in the engine's reply, not in the property bag.
constexpr char kFaultCode[] = "faultcode";
constexpr char kIsMigratable[] = "IsMigratable";
constexpr char kIsMigrating[] = "IsMigrating";
constexpr char kIsMigrated[] = "IsMigrated";
constexpr char kIsMultiUser[] = "IsMultiUser";

// The Win32 errors the engine reports for a refused password.
constexpr std::int32_t kInvalidPassword = 86;
constexpr std::int32_t kWrongPassword = 1323;

// The "Error" codes of the requests.
constexpr std::int32_t kLoadFailed = 1;
constexpr std::int32_t kConnectionFailed = 2;
constexpr std::int32_t kCreateFailed = 3;
constexpr std::int32_t kServerFailed = 4;
constexpr std::int32_t kStartFailed = 5;
constexpr std::int32_t kMultiUserFailed = 6;
// Both the storage check and the client connection record this code; the next one comes from the
// client connection alone.
constexpr std::int32_t kPasswordRefused = 7;
constexpr std::int32_t kConnectionPasswordRefused = 8;
constexpr std::int32_t kLoadTemplateFailed = 9;
constexpr std::int32_t kSaveTemplateFailed = 10;
constexpr std::int32_t kPathNotExpanded = 11;
constexpr std::int32_t kUndoFailed = 12;
constexpr std::int32_t kOptionsFileFailed = 13;

// Leaves the bag untouched whether the request succeeds or fails, so the returned answer is the
// whole outcome.
constexpr DispatchJudgement kPlain{};

// The bag is not cleared, so "IsMigratable" and other earlier entries survive such a request, even
// a failed one.
constexpr DispatchJudgement Failing(ErrorWhen when, std::int32_t error) {
  return DispatchJudgement{Success::kComplete, false, false, when, error};
}

// Clearing first means that a failed load or create leaves no "IsMigratable" from an earlier one,
// so the multi-user requests are refused again.
constexpr DispatchJudgement MigratableFailing(Success success, ErrorWhen when, std::int32_t error) {
  return DispatchJudgement{success, true, true, when, error};
}

ValueProperty Flag(const char* name, bool value) {
  return ValueProperty(name, value, true, true);
}

}  // namespace

bool DriverDispatchProcess::IsStatusSuccess() const {
  return GetPackage() && GetPackage()->Status() == KYVEngineRequestPackage::kSucceeded;
}

// Testing transacted first means the package is not dereferenced after a failed transaction.
bool DriverDispatchProcess::IsCompleteSuccess(bool transacted) const {
  return transacted && GetPackage()->IsReplyComplete() && IsStatusSuccess();
}

std::optional<std::int32_t> DriverDispatchProcess::GetFaultCode() const {
  const auto* package = dynamic_cast<const ValueRequestPackage*>(GetPackage().get());
  const ValueProperty* code = package ? package->GetReply().Find(kFaultCode) : nullptr;
  if (!code)
    return std::nullopt;
  // atoi gives 0 for text without a leading number, and that 0 still counts as a fault: "1323"
  // gives 1323, "Server" gives 0. Callers therefore test whether there is a value, not whether it
  // is nonzero.
  return static_cast<std::int32_t>(std::atoi(code->GetText().c_str()));
}

void DriverDispatchProcess::AddToBag(const ValueProperty& property) {
  if (GetProperties())
    GetProperties()->Add(property);
}

void DriverDispatchProcess::AddError(std::int32_t code) {
  AddToBag(ValueProperty(kError, code, true, true));
}

void DriverDispatchProcess::ClearBag() {
  if (GetProperties())
    GetProperties()->Clear();
}

bool DriverDispatchProcess::IsBagMigratable() const {
  return GetProperties() && GetProperties()->Contains(Flag(kIsMigratable, true));
}

void DriverDispatchProcess::RecordMultiUser(bool multi_user) {
  if (!GetProperties())
    return;
  // Drops the errors of other requests too: an "Error" 5 left by a failed start goes when a
  // multi-user request succeeds.
  GetProperties()->RemoveByName(kError);
  GetProperties()->RemoveByName(kIsMultiUser);
  AddToBag(Flag(kIsMultiUser, multi_user));
}

// The judgement is kept by value because the derived constructors pass temporaries.
JudgedDispatchProcess::JudgedDispatchProcess(const KYVEngineRequestPackagePtr& package,
                                             const DispatchJudgement& judgement)
    : DriverDispatchProcess(package), judgement_(judgement) {}

bool JudgedDispatchProcess::Execute() {
  if (judgement_.clears)
    ClearBag();
  const bool transacted = Transact();
  const bool succeeded =
      judgement_.success == Success::kStatus ? IsStatusSuccess() : IsCompleteSuccess(transacted);
  if (succeeded) {
    if (judgement_.migratable)
      AddToBag(Flag(kIsMigratable, true));
    return true;
  }
  // An undo whose transaction fails returns false and records nothing, while one the engine
  // answers with a refusal adds "Error" 12. Creating the server adds "Error" 4 in both cases.
  switch (judgement_.error_when) {
    case ErrorWhen::kNever:
      break;
    case ErrorWhen::kAnswered:
      if (transacted)
        AddError(judgement_.error);
      break;
    case ErrorWhen::kFaulted:
      // A reply can report failure without a fault code; nothing is recorded then.
      if (transacted && GetFaultCode())
        AddError(judgement_.error);
      break;
    case ErrorWhen::kAlways:
      AddError(judgement_.error);
      break;
  }
  return false;
}

DriverCreateKYVFileProcess::DriverCreateKYVFileProcess(const KYVEngineRequestPackagePtr& package)
    : JudgedDispatchProcess(
          package,
          MigratableFailing(Success::kComplete, ErrorWhen::kAnswered, kCreateFailed)) {}

DriverCreateServerProcess::DriverCreateServerProcess(const KYVEngineRequestPackagePtr& package)
    : JudgedDispatchProcess(
          package,
          MigratableFailing(Success::kStatus, ErrorWhen::kAlways, kServerFailed)) {}

DriverGetCurrentLogPathsProcess::DriverGetCurrentLogPathsProcess(
    const KYVEngineRequestPackagePtr& package)
    : JudgedDispatchProcess(package, kPlain) {}

DriverGetExpandEnvironmentPathProcess::DriverGetExpandEnvironmentPathProcess(
    const KYVEngineRequestPackagePtr& package)
    : JudgedDispatchProcess(package, Failing(ErrorWhen::kFaulted, kPathNotExpanded)) {}

DriverGetFileSummaryProcess::DriverGetFileSummaryProcess(const KYVEngineRequestPackagePtr& package)
    : JudgedDispatchProcess(package, kPlain) {}

DriverGetInstallPathProcess::DriverGetInstallPathProcess(const KYVEngineRequestPackagePtr& package)
    : JudgedDispatchProcess(package, kPlain) {}

DriverGetOptionProcess::DriverGetOptionProcess(const KYVEngineRequestPackagePtr& package)
    : JudgedDispatchProcess(package, kPlain) {}

DriverIsConnectionAliveProcess::DriverIsConnectionAliveProcess(
    const KYVEngineRequestPackagePtr& package)
    : JudgedDispatchProcess(package, kPlain) {}

DriverLoadKYVFileProcess::DriverLoadKYVFileProcess(const KYVEngineRequestPackagePtr& package)
    : JudgedDispatchProcess(
          package,
          MigratableFailing(Success::kComplete, ErrorWhen::kAnswered, kLoadFailed)) {}

DriverLoadTemplateProcess::DriverLoadTemplateProcess(const KYVEngineRequestPackagePtr& package)
    : JudgedDispatchProcess(package, Failing(ErrorWhen::kAnswered, kLoadTemplateFailed)) {}

DriverSaveTemplateProcess::DriverSaveTemplateProcess(const KYVEngineRequestPackagePtr& package)
    : JudgedDispatchProcess(package, Failing(ErrorWhen::kAnswered, kSaveTemplateFailed)) {}

DriverSetCurrentLogPathsProcess::DriverSetCurrentLogPathsProcess(
    const KYVEngineRequestPackagePtr& package)
    : JudgedDispatchProcess(package, kPlain) {}

DriverSetInstallPathProcess::DriverSetInstallPathProcess(const KYVEngineRequestPackagePtr& package)
    : JudgedDispatchProcess(package, kPlain) {}

DriverSetOptionProcess::DriverSetOptionProcess(const KYVEngineRequestPackagePtr& package)
    : JudgedDispatchProcess(package, kPlain) {}

DriverSetOptionsFileProcess::DriverSetOptionsFileProcess(const KYVEngineRequestPackagePtr& package)
    : JudgedDispatchProcess(package, Failing(ErrorWhen::kAnswered, kOptionsFileFailed)) {}

DriverUndoProcess::DriverUndoProcess(const KYVEngineRequestPackagePtr& package)
    : JudgedDispatchProcess(package, Failing(ErrorWhen::kAnswered, kUndoFailed)) {}

// A failed validation shows only in the returned answer, and earlier entries such as
// "IsMigratable" stay in the bag.
DriverValidateProcess::DriverValidateProcess(const KYVEngineRequestPackagePtr& package)
    : JudgedDispatchProcess(
          package,
          DispatchJudgement{Success::kStatus, false, false, ErrorWhen::kNever, 0}) {}

bool DriverCancelProcess::Execute() {
  Transact();
  const bool succeeded = IsStatusSuccess();
  const auto* cancel = dynamic_cast<const CancelRequest*>(GetPackage().get());
  // With stop flag 0 an accepted cancel returns true and leaves "IsMigrating" as it was; with 1 it
  // becomes false. The Find keeps a cancel from adding the flag when no run was recorded.
  if (succeeded && cancel && cancel->GetStopFlag() == 1 && GetProperties() &&
      GetProperties()->Find(kIsMigrating))
    GetProperties()->Replace(Flag(kIsMigrating, false));
  return succeeded;
}

bool DriverCheckStorageSecurityProcess::Execute() {
  // This also drops "IsMigratable", and success puts nothing back, so the multi-user requests are
  // refused until a later load or create sets it.
  ClearBag();
  const bool transacted = Transact();
  if (IsCompleteSuccess(transacted))
    return true;
  // A failed transaction or a reply without a fault code adds no error, though the request still
  // fails. Fault 1323 gives "Error" 7 and fault 5 gives 1.
  if (const std::optional<std::int32_t> fault = GetFaultCode(); transacted && fault)
    AddError(*fault == kInvalidPassword || *fault == kWrongPassword ? kPasswordRefused
                                                                    : kLoadFailed);
  return false;
}

bool DriverCreateClientProcess::Execute() {
  ClearBag();
  Transact();
  if (IsStatusSuccess()) {
    AddToBag(Flag(kIsMigratable, true));
    return true;
  }
  // Unlike the storage check, this reads the fault whatever Transact returned, and it tells the
  // two password faults apart. Without a fault code the bag stays empty of errors.
  if (const std::optional<std::int32_t> fault = GetFaultCode()) {
    AddError(*fault == kInvalidPassword ? kPasswordRefused
             : *fault == kWrongPassword ? kConnectionPasswordRefused
                                        : kConnectionFailed);
  }
  return false;
}

bool DriverGetMultiUserProcess::Initialize() {
  // The base Initialize is skipped here, so the request keeps the initialized state it already
  // had.
  if (!IsBagMigratable())
    return IsInitialized();
  return DriverDispatchProcess::Initialize();
}

bool DriverGetMultiUserProcess::Execute() {
  // A failed query leaves the previous "IsMultiUser" in place and adds no error.
  if (!IsCompleteSuccess(Transact()))
    return false;
  const auto* request = dynamic_cast<const GetMultiUserRequest*>(GetPackage().get());
  RecordMultiUser(request && request->GetMultiUser());
  return true;
}

bool DriverSetMultiUserProcess::Initialize() {
  if (!IsBagMigratable())
    return IsInitialized();
  return DriverDispatchProcess::Initialize();
}

bool DriverSetMultiUserProcess::Execute() {
  if (!IsCompleteSuccess(Transact())) {
    // The old "IsMultiUser" stays beside this error, since the engine did not confirm the change.
    AddError(kMultiUserFailed);
    return false;
  }
  const auto* request = dynamic_cast<const SetMultiUserRequest*>(GetPackage().get());
  // Records the value that was asked for, not one read from the reply: a successful request for
  // true stores true.
  RecordMultiUser(request && request->GetRequestedMultiUser());
  return true;
}

bool DriverStartMigratingProcess::Execute() {
  // Without a sink or an engine the migration is still started, but nothing follows its end.
  const DriverStatusEventHandlerPtr sink = GetStatusHandler();
  GenericStatusHandlerPtr handler(new MigratingStatusHandler(GetProperties()));
  bool followed = false;
  if (sink && GetEngine()) {
    // The order matters: Advise takes its object from the status set here, and the handler must be
    // in place before the first event can arrive. The local handler pointer stays usable after the
    // sink has dropped its own.
    sink->SetStatus(GetEngine()->GetStatus());
    sink->SetHandler(handler);
    followed = sink->Advise();
  }
  Transact();
  // The status alone decides, so a start that fails for whatever reason adds "Error" 5 and neither
  // migration flag.
  if (!IsStatusSuccess()) {
    AddError(kStartFailed);
    return false;
  }
  // Both flags go in before the finish call below, which has to find "IsMigrating" in the bag to
  // turn it off. Testing followed there separates a sink that has let go from one that was never
  // advised.
  AddToBag(Flag(kIsMigrating, true));
  AddToBag(Flag(kIsMigrated, true));
  // A short run can end before its start is answered; the sink has then let go of the status
  // and the end would be lost, leaving the run migrating for ever.
  if (followed && !sink->IsAdvised())
    handler->OnFinishChange(true);
  return true;
}
