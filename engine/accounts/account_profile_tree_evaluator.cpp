/*
 * Decides which profiles a pass visits and wraps each visit in the contexts that belong to that
 * profile. In single-user mode Evaluate calls the subclass's EvaluateProfile directly. Otherwise
 * control goes down from EvaluateSubtree, which walks the tree depth first, to
 * EvaluateProfileNode, which finds the profile in the account map, and to EvaluateMappedProfile,
 * which builds the contexts and calls EvaluateProfile inside them. The profile path and account
 * name are members that are set on the way down and must be in place before HandOverProfile runs.
 * A false result ends the walk at each level, while a profile that cannot be entered is recorded
 * and passed over.
 */
#include "engine/accounts/account_profile_tree_evaluator.h"

#include <optional>

#include "engine/accounts/account_profile_context.h"
#include "engine/accounts/account_profile_manager.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "shared/errors/system_error.h"
#include "shared/logs/log.h"
#include "shared/paths/account_path.h"
#include "shared/ui/resource_helpers.h"

using Node = AccountProfileTree::Node;

AccountProfileTreeEvaluator::AccountProfileTreeEvaluator(ExecutorThread& executor)
    : executor_(executor) {}

AccountProfileTreeEvaluator::~AccountProfileTreeEvaluator() = default;

// Passes on what the two members hold at that moment, so in a multi-user walk it must follow the
// assignments in EvaluateSubtree and EvaluateProfileNode.
void AccountProfileTreeEvaluator::HandOverProfile() const {
  ExecutorScriptState& scripts = executor_.GetScriptState();
  scripts.SetProfilePath(profile_path_);
  scripts.SetProfileAccountName(account_name_);
}

std::int32_t AccountProfileTreeEvaluator::CountSteps() {
  const std::int32_t own = CountOwnSteps();
  if (!executor_.IsMultiUser())
    return own;
  const AccountProfileTreePtr tree =
      executor_.GetAccountProfileManager().GetAccountProfileTree(StatusPtr(), true);
  // With 4 own steps and 3 selected profiles the total is 12; with no profile selected it is 0.
  return own * CountSelectedProfiles(tree->GetRoot());
}

std::int32_t AccountProfileTreeEvaluator::CountSelectedProfiles(const Node& node) {
  std::int32_t count = 0;
  for (const std::unique_ptr<Node>& child : node.children) {
    // A container adds only the count of its subtree; its own state is not read.
    if (child->value.IsContainer())
      count += CountSelectedProfiles(*child);
    else if (child->value.GetState() == AccountProfileObject::Selected)
      ++count;
  }
  return count;
}

bool AccountProfileTreeEvaluator::Evaluate(StatusPtr status) {
  // The methods below use the status without a null test, so it must exist from here on.
  if (!status)
    status = StatusPtr(new Status(0, 100));
  bool evaluated;
  if (!executor_.IsMultiUser()) {
    // The default iterator is invalid, and no profile context is built on this path.
    evaluated = EvaluateProfile(status, AccountProfileMap::Iterator());
  } else {
    const AccountProfileTreePtr tree =
        executor_.GetAccountProfileManager().GetAccountProfileTree(status, true);
    evaluated = EvaluateSubtree(status, tree->GetRoot());
  }
  return evaluated && !status->IsCancelled();
}

bool AccountProfileTreeEvaluator::EvaluateSubtree(const StatusPtr& status, const Node& node) {
  OptionsManager* options = OptionsManager::GetInstance();
  // Without an options manager orphans are left out.
  const bool use_orphans =
      options && options->GetBoolOption(option_names::kUseOrphanAccountProfiles);
  for (const std::unique_ptr<Node>& child : node.children) {
    if (status->IsCancelled())
      break;
    const AccountProfileObject& object = child->value;
    // Containers are entered before the selection test, so a selected profile is reached even
    // under a container that is not selected itself.
    if (object.IsContainer()) {
      if (!EvaluateSubtree(status, *child))
        return false;
      continue;
    }
    if (object.GetState() != AccountProfileObject::Selected || (object.IsOrphan() && !use_orphans))
      continue;
    profile_path_ = AccountProfileTree::PathOf(*child);
    if (!EvaluateProfileNode(status, object))
      return false;
  }
  return !status->IsCancelled();
}

bool AccountProfileTreeEvaluator::EvaluateProfileNode(const StatusPtr& status,
                                                      const AccountProfileObject& object) {
  const AccountProfileMapPtr map =
      executor_.GetAccountProfileManager().GetAccountProfileMap(status, true);
  AccountProfileMap::Iterator position;
  switch (object.GetSpecial()) {
    case AccountProfileObject::Administrator:
    case AccountProfileObject::DefaultUser:
      // Special profiles are looked up by their enum value; SID and domain play no part.
      position = map->FindById(object.GetSpecial());
      account_name_ = object.GetName();
      break;
    case AccountProfileObject::NotSpecial: {
      const AccountPath account(object.GetDomain(), object.GetName());
      // The account name is searched here only for a node that carries no SID.
      position = object.GetSID().empty() ? map->FindByAccount(account, map->Begin())
                                         : map->FindBySid(object.GetSID(), true);
      account_name_ = account.GetString();
      break;
    }
  }
  // A selected profile the map does not know is passed over; its steps stay counted.
  if (!position.IsValid())
    return true;
  return EvaluateMappedProfile(status, map, position);
}

bool AccountProfileTreeEvaluator::EvaluateMappedProfile(
    const StatusPtr& status,
    const AccountProfileMapPtr& map,
    const AccountProfileMap::Iterator& position) {
  status->SetStatusText(FormatString(
      "Resolving paths and shortcuts associated with \"%s\" account.", account_name_.c_str()));
  if (Log* log = ExecutorLogs::GetLog(ExecutorLogs::kEventLog))
    log->SetContext(profile_path_);
  const PathMapPtr client_path_map = executor_.GetPathMapManager().GetPathMap(StatusPtr(), true);
  // The commands that prepare the profile are recorded under its account, as its options are.
  HandOverProfile();
  status->CreateChildStatus(true);
  AccountProfileContext context(status, executor_, client_path_map, map, position);
  // Declared outside the condition so that it lives until the method returns. Being the later
  // local, it is destroyed before context, on whichever return is taken.
  std::optional<CatalogProfileContext> catalog_context;
  if (executor_.GetValueCatalog())
    catalog_context.emplace(executor_, executor_.GetValueCatalog(), position);
  status->RemoveChildStatus();
  // Building the contexts may leave an error or a text in the shared status, so both are cleared
  // before the subclass starts its work.
  if (context.IsSelected()) {
    status->SetErrorCode(0);
    status->SetStatusText(std::string());
    return EvaluateProfile(status, position);
  }
  // A cancelled entry stops the walk and is not counted as a failed profile.
  if (status->IsCancelled())
    return false;
  const SystemError error = status->GetErrorCode();
  status->SetErrorCode(0);
  if (error.GetError() != 0) {
    ExecutorLogs::WriteEvent(error.Message(), 0);
    ExecutorLogs::WriteDebug(error.Message(), 0);
  }
  // The postfix increment tests the old count, so only the first failure stores its error: after
  // errors 5 and 1326 the count is 2 and the stored error 5.
  if (failed_profiles_++ == 0)
    first_profile_error_ = error.GetError() != 0 ? static_cast<std::int32_t>(error.GetError()) : -1;
  return true;
}
