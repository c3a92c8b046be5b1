// The drive pass of an apply: the source machine's network drives that the path map still holds
// as not connected are connected for the logged-on user, or remembered in each selected profile
// that does not have them yet. Every such mapping is marked connected, so that no later pass or
// profile connects it again.
#ifndef ENGINE_ACCOUNTS_CONNECT_DRIVE_ACCOUNT_PROFILE_TREE_EVALUATOR_H_
#define ENGINE_ACCOUNTS_CONNECT_DRIVE_ACCOUNT_PROFILE_TREE_EVALUATOR_H_

#include "engine/accounts/account_profile_tree_evaluator.h"

class PathMapping;

class ConnectDriveAccountProfileTreeEvaluator : public AccountProfileTreeEvaluator {
 public:
  explicit ConnectDriveAccountProfileTreeEvaluator(ExecutorThread& executor);

  // The remote drive mappings not connected yet, the chained maps' included.
  std::int32_t CountOwnSteps() override;
  // Probes the network afresh, then connects (single user) or remembers in the profile (a valid
  // position) each drive still to connect that is not there yet, below its option.
  bool EvaluateProfile(const StatusPtr& status,
                       const AccountProfileMap::Iterator& position) override;

 private:
  static bool IsToConnect(const PathMapping& mapping);
  void Connect(PathMapping& mapping, const AccountProfileMap::Iterator& position);
};

#endif  // ENGINE_ACCOUNTS_CONNECT_DRIVE_ACCOUNT_PROFILE_TREE_EVALUATOR_H_
