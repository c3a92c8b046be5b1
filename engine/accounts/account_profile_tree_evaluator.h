// AccountProfileTreeEvaluator: the driver of a pass that runs once for the logged-on user or, in
// multi-user mode, once for every selected profile of the account-profile tree, each inside the
// scopes that switch the executor into that profile. Subclasses give the steps and the work of one
// profile pass.
#ifndef ENGINE_ACCOUNTS_ACCOUNT_PROFILE_TREE_EVALUATOR_H_
#define ENGINE_ACCOUNTS_ACCOUNT_PROFILE_TREE_EVALUATOR_H_

#include <cstdint>
#include <string>

#include "engine/accounts/account_profile_map.h"
#include "engine/accounts/account_profile_tree.h"
#include "shared/process/status.h"

class ExecutorThread;

class AccountProfileTreeEvaluator {
 public:
  explicit AccountProfileTreeEvaluator(ExecutorThread& executor);
  AccountProfileTreeEvaluator(const AccountProfileTreeEvaluator&) = delete;
  AccountProfileTreeEvaluator& operator=(const AccountProfileTreeEvaluator&) = delete;
  virtual ~AccountProfileTreeEvaluator();

  // The progress steps of one profile pass.
  virtual std::int32_t CountOwnSteps() = 0;
  // The work of one pass; the position is invalid in single-user mode. False stops the walk.
  virtual bool EvaluateProfile(const StatusPtr& status,
                               const AccountProfileMap::Iterator& position) = 0;

  // The progress total of the whole pass: the own steps, times the selected profiles in
  // multi-user mode (orphans counted whatever the options say).
  std::int32_t CountSteps();
  // Runs the pass (with a private status when none is given); true when every profile pass
  // returned true and the status is not cancelled at the end.
  bool Evaluate(StatusPtr status);

  // The names from the tree's root to the profile being evaluated; empty in single-user mode.
  const std::string& GetProfilePath() const { return profile_path_; }
  // The profile's account (DOMAIN\name or the bare name; the node's name for the special
  // profiles); empty in single-user mode.
  const std::string& GetAccountName() const { return account_name_; }
  // The selected profiles the pass could not switch into (their account could not be made or
  // their hive not loaded), and the error of the first of them (-1 when it left none): the pass
  // goes on with the other profiles, but the run has failed for these.
  int GetFailedProfiles() const { return failed_profiles_; }
  std::int32_t GetFirstProfileError() const { return first_profile_error_; }

 protected:
  ExecutorThread& GetExecutor() const { return executor_; }
  // Tells the executor's script state which profile the pass is on (empty texts for the
  // logged-on user).
  void HandOverProfile() const;

 private:
  static std::int32_t CountSelectedProfiles(const AccountProfileTree::Node& node);
  bool EvaluateSubtree(const StatusPtr& status, const AccountProfileTree::Node& node);
  bool EvaluateProfileNode(const StatusPtr& status, const AccountProfileObject& object);
  bool EvaluateMappedProfile(const StatusPtr& status,
                             const AccountProfileMapPtr& map,
                             const AccountProfileMap::Iterator& position);

  ExecutorThread& executor_;
  // Overwritten for each profile, never cleared between profiles.
  std::string profile_path_;
  std::string account_name_;
  int failed_profiles_ = 0;
  std::int32_t first_profile_error_ = 0;
};

#endif  // ENGINE_ACCOUNTS_ACCOUNT_PROFILE_TREE_EVALUATOR_H_
