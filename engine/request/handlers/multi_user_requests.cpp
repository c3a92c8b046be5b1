// "GetMultiUser" and "SetMultiUser": whether the migration moves the logged-on
// user only or every migrated account profile. "GetMultiUserPassword" and
// "SetMultiUserPassword": the password the destination gives the accounts it
// creates for migrated users.
#include <memory>

#include "engine/accounts/account_profile_manager.h"
#include "engine/accounts/account_profile_map.h"
#include "engine/accounts/system_supports_multi_user.h"
#include "engine/dispatch/check_policies.h"
#include "engine/dispatch/executor_state_process.h"
#include "engine/dispatch/request_names.h"
#include "engine/dispatch/status_policies.h"
#include "engine/executor/executor_thread.h"
#include "engine/request/handlers/handler_bases.h"
#include "engine/request/multi_user_password_parameter_info.h"
#include "engine/settings/settings_tree_manager.h"
#include "platform/win/error.h"

namespace {

using namespace request_names;

using Password = MultiUserPasswordParameterInfo;

// The executors's map of accounts, made on first use.
AccountProfileMapPtr MapOf(ProcessPackage& package) {
  // Both password handlers reach the map through here, so what one sets the other reads back while
  // the executor stays the same. The package must have an executor, as the pointer is used
  // directly.
  return package.GetExecutor()->GetAccountProfileManager().GetAccountProfileMap(package.GetStatus(),
                                                                                true);
}

// Answers from the executor's mode and changes nothing.
class HandleGetMultiUserProcess : public StatusKeepingHandler {
 public:
  HandleGetMultiUserProcess() = default;
  explicit HandleGetMultiUserProcess(const ProcessPackagePtr& package)
      : StatusKeepingHandler(3, package) {}

  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleGetMultiUserProcess(package);
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    const ExecutorThread* executor = package.GetExecutor();
    // The test for an executor comes first in the &&, so with none the answer is false instead of
    // a call through a null pointer.
    TParameterInfo<bool> answer(kIsMultiUser, executor && executor->IsMultiUser(), 0);
    return package.Respond(answer);
  }
};

// Switches the executor between single-user and multi-user mode. Initialize reads the wanted mode
// into requested_, and Execute compares it with the present one and acts only on a difference.
class HandleSetMultiUserProcess : public ExecutorStateProcess<MigratableNotServerPolicy,
                                                              ResetStatusPolicy,
                                                              SettingFinishedPolicy> {
 public:
  HandleSetMultiUserProcess() = default;
  explicit HandleSetMultiUserProcess(const ProcessPackagePtr& package)
      : ExecutorStateProcess(3, package) {}

  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleSetMultiUserProcess(package);
  }

  bool Initialize() override {
    // The base class initializes only after a successful read, so Execute can rely on requested_
    // holding what the client sent.
    return ReadParametersOrFail(*GetProcessPackage(), requested_) &&
           ExecutorStateProcess::Initialize();
  }

  // A change of mode makes the settings trees be detected again in the new
  // mode; multi-user mode is refused where the systems cannot migrate several
  // accounts.
  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    ExecutorThread& executor = *package.GetExecutor();
    const bool multi_user = requested_.GetValue();
    // Asking for the mode already in use goes straight to the empty answer: true on a multi-user
    // executor neither checks the systems again nor throws away the trees.
    if (multi_user != executor.IsMultiUser()) {
      // The wizard knows the refusal by this number.
      if (multi_user && !SystemSupportsMultiUser(true)) {
        package.Fail(win::ERROR_NO_SUCH_PRIVILEGE);
        // Neither the mode nor the trees have been touched yet, so a refusal leaves the executor
        // as it was. Going back to single-user mode is not subject to this check.
        return false;
      }
      // The mode is changed before the trees are cleared, so trees detected after the clearing
      // find the new mode in place.
      executor.SetMultiUser(multi_user);
      executor.GetSettingsTreeManager().ClearTrees();
    }
    EmptyParameterInfo empty;
    return package.Respond(empty);
  }

 private:
  TParameterInfo<bool> requested_{kIsMultiUser, false, 0};
};

using PasswordHandler =
    ExecutorStateProcess<MustBeMultiUserClientPolicy, ResetStatusPolicy, SettingFinishedPolicy>;

// Copies the map's password settings into the answer, with only the details that its rule uses.
class HandleGetMultiUserPasswordProcess : public PasswordHandler {
 public:
  HandleGetMultiUserPasswordProcess() = default;
  explicit HandleGetMultiUserPasswordProcess(const ProcessPackagePtr& package)
      : PasswordHandler(4, package) {}

  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleGetMultiUserPasswordProcess(package);
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    const AccountProfileMapPtr map = MapOf(package);
    Password answer;
    // The cast carries the number over unchanged, so the enumerators of Rule and PasswordMode must
    // keep matching values. The setter casts the other way and needs the same.
    answer.SetRule(static_cast<Password::Rule>(map->GetPasswordMode()));
    if (answer.GetRule() == Password::kGivenPassword)
      answer.SetPassword(map->GetFixedPassword());
    // Characters, length and classes belong to the random rule. Under the given rule the answer
    // has the password instead, and under another rule it has neither.
    if (answer.GetRule() == Password::kRandomPassword) {
      answer.SetCharacters(map->GetExtraPasswordCharacters());
      answer.SetLength(map->GetPasswordLength());
      answer.SetClasses(map->GetPasswordClasses());
    }
    // Sent whatever the rule, as it applies to a given password as much as to a random one.
    answer.SetUserMustChange(map->GetUserMustChangePassword());
    return package.Respond(answer);
  }
};

// The counterpart of the reading handler: it writes the same settings into the map, chosen by the
// same two tests on the rule. Execute needs a successful Initialize before it, since that creates
// the parameters.
class HandleSetMultiUserPasswordProcess : public PasswordHandler {
 public:
  HandleSetMultiUserPasswordProcess() = default;
  explicit HandleSetMultiUserPasswordProcess(const ProcessPackagePtr& package)
      : PasswordHandler(4, package) {}

  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleSetMultiUserPasswordProcess(package);
  }

  bool Initialize() override {
    // A new object for each Initialize, so no value from an earlier read can stay behind where the
    // request leaves an element out.
    parameters_ = std::make_unique<Password>();
    return ReadParametersOrFail(*GetProcessPackage(), *parameters_) &&
           PasswordHandler::Initialize();
  }

  // The map takes the rule and what the rule uses; its other settings stay.
  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    const AccountProfileMapPtr map = MapOf(package);
    // The mode goes in first and unconditionally; the details follow only for the rule that uses
    // them. After a change from the given to the random rule, a read sends length, classes and
    // characters and no password.
    map->SetPasswordMode(static_cast<AccountProfileMap::PasswordMode>(parameters_->GetRule()));
    if (parameters_->GetRule() == Password::kGivenPassword)
      map->SetFixedPassword(parameters_->GetPassword());
    if (parameters_->GetRule() == Password::kRandomPassword) {
      map->SetPasswordClasses(parameters_->GetClasses());
      map->SetPasswordLength(parameters_->GetLength());
      map->SetExtraPasswordCharacters(parameters_->GetCharacters());
    }
    // Outside both tests, so each request sets this anew, even when the rule itself does not
    // change.
    map->SetUserMustChangePassword(parameters_->GetUserMustChange());
    EmptyParameterInfo empty;
    return package.Respond(empty);
  }

 private:
  // Null until Initialize has run.
  std::unique_ptr<Password> parameters_;
};

// Joined by &&, so a registration that returns false keeps the ones after it from being made.
[[maybe_unused]] const bool registered =
    RegisterRequestHandler<HandleGetMultiUserProcess>({kGetMultiUser}) &&
    RegisterRequestHandler<HandleSetMultiUserProcess>({kSetMultiUser}) &&
    RegisterRequestHandler<HandleGetMultiUserPasswordProcess>({kGetMultiUserPassword}) &&
    RegisterRequestHandler<HandleSetMultiUserPasswordProcess>({kSetMultiUserPassword});

}  // namespace
