/*
 * Turns the path map's unconnected remote drive mappings into connect commands and runs each
 * command at once. Counting and evaluating apply the same test to the same map, so progress
 * advances one step per handled mapping. The position picks the command: a valid one writes for
 * that profile's registry key, an invalid one connects for the logged-on user.
 */
#include "engine/accounts/connect_drive_account_profile_tree_evaluator.h"

#include <memory>

#include "engine/accounts/path_map.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/accounts/path_mapping.h"
#include "engine/accounts/personal_volume_access.h"
#include "engine/executor/drive_connect_commands.h"
#include "engine/executor/executor_thread.h"
#include "shared/files/volume_access.h"
#include "shared/paths/path.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_path.h"

namespace {

// KEY_READ with KEY_WRITE's set and create rights.
constexpr win::REGSAM kProfileKeyAccess = 0x1001F;

}  // namespace

ConnectDriveAccountProfileTreeEvaluator::ConnectDriveAccountProfileTreeEvaluator(
    ExecutorThread& executor)
    : AccountProfileTreeEvaluator(executor) {}

bool ConnectDriveAccountProfileTreeEvaluator::IsToConnect(const PathMapping& mapping) {
  return mapping.GetKind() == PathMapping::kDrive &&
         mapping.GetSourceVolumeType() == PathMapping::kRemoteVolume && !mapping.IsConnected();
}

std::int32_t ConnectDriveAccountProfileTreeEvaluator::CountOwnSteps() {
  std::int32_t count = 0;
  const PathMapPtr map = GetExecutor().GetPathMapManager().GetPathMap(StatusPtr(), true);
  for (PathMap::Iterator it = map->Begin(true); it.IsValid(); ++it)
    count += IsToConnect(*it.GetMapping()) ? 1 : 0;
  return count;
}

bool ConnectDriveAccountProfileTreeEvaluator::EvaluateProfile(
    const StatusPtr& status,
    const AccountProfileMap::Iterator& position) {
  // Reset once per call, ahead of the loop, so that a network result from an earlier profile does
  // not decide for this one.
  NetworkDriveConnectCommand::ResetNetworkTest();
  const PathMapPtr map = GetExecutor().GetPathMapManager().GetPathMap(StatusPtr(), true);
  for (PathMap::Iterator it = map->Begin(true); it.IsValid() && !status->IsCancelled(); ++it) {
    const PathMappingPtr mapping = it.GetMapping();
    if (!IsToConnect(*mapping))
      continue;
    Connect(*mapping, position);
    // The mark means handled, not newly connected: it is also set when Connect returned early
    // because the drive was already there.
    mapping->SetConnected(true);
    status->IncrementStatus();
  }
  return !status->IsCancelled();
}

void ConnectDriveAccountProfileTreeEvaluator::Connect(PathMapping& mapping,
                                                      const AccountProfileMap::Iterator& position) {
  ExecutorThread& executor = GetExecutor();
  const std::string drive = mapping.GetDestinationPath().GetString();
  const std::string remote_path = mapping.GetNetworkPath().GetString();
  std::unique_ptr<DriveConnectCommand> command;
  if (position.IsValid()) {
    const AccountProfileMapping& profile = position.GetMapping();
    // The command gets the key as text, because the opened handle lives only to the end of this
    // block and Execute runs after it.
    const std::string user_key = RegistryPath(profile.GetDestinationProfileKey()).GetString();
    RegistryKey opened(user_key);
    if (!opened.Open(kProfileKeyAccess) || PersonalVolumeAccess(drive, opened.GetKey()).Exists())
      return;
    command = std::make_unique<PersonalNetworkDriveConnectCommand>(
        &executor, remote_path, drive, user_key, profile.GetDestinationAccount().GetString(),
        mapping.GetProvider());
  } else {
    // Whatever volume is ready at the letter keeps it; the remote path is not compared.
    if (VolumeAccess(drive).IsReady())
      return;
    command = std::make_unique<NetworkDriveConnectCommand>(&executor, remote_path, drive);
  }
  const std::string option = GetProfilePath().empty()
                                 ? command->GetTreeLogPath()
                                 : Path(GetProfilePath(), command->GetTreeLogPath()).GetString();
  // Must come before Execute, so that the command runs below its own option.
  executor.ApplyOption(option);
  command->Execute();
}
