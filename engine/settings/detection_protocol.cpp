/*
 * Lets one engine ask another to detect a settings tree and follow the progress. The asking side
 * sends a block naming the tree kind; the serving side looks up that tree, starts a detection that
 * reports into the watched status, and then lets the base protocol wait on that same status. At
 * most one detection is held at a time.
 */
#include "engine/settings/detection_protocol.h"

#include "engine/executor/executor_thread.h"
#include "engine/network/command_block.h"
#include "engine/network/status_command_block.h"
#include "engine/settings/settings_tree_manager.h"
#include "shared/process/exec_status_process.h"

DetectionProtocol::DetectionProtocol(const StatusPtr& watched) : StatusProtocol(watched) {}

std::int32_t DetectionProtocol::GetBlockType() const {
  return kDetectionBlock;
}

DetectionProtocol::~DetectionProtocol() {
  // A request being answered may still start or watch a detection.
  StopServing();
  StopDetection();
}

bool DetectionProtocol::RequestDetection(const NetworkCommand* completion, std::uint8_t tree_kind) {
  DetectionCommandBlock request(tree_kind);
  return SendStatusRequest(completion, request);
}

void DetectionProtocol::WaitUntilFinished(StatusCommandBlock& request) {
  const DetectionCommandBlock detection(request.GetBuffer(), request.GetLength(), false);
  const std::int32_t kind = detection.GetTreeKind();
  const StatusPtr watched = GetWatchedStatus();
  SettingsTreePtr tree;
  if (executor_)
    tree = executor_->GetSettingsTreeManager().GetCurrentTree(kind);
  const std::string folder = SettingsTreeManager::GetDetectionFolder(kind);
  if (tree && tree->IsBuilt()) {
    watched->SetFinished(true);
  } else if (tree && (!folder.empty() || kind == SettingsTreeManager::kFavrik)) {
    tree->SetBuilt(true);
    // Cleared before the start: a short detection may finish the status at once, and clearing it
    // afterwards would leave the wait without an end.
    watched->SetFinished(false);
    // Without a detection that runs, nothing would ever finish the status.
    if (!StartDetection(kind, folder))
      watched->SetFinished(true);
  } else {
    watched->SetFinished(true);
  }
  StatusProtocol::WaitUntilFinished(request);
}

bool DetectionProtocol::StartDetection(std::int32_t kind, const std::string& folder) {
  StopDetection();
  // Dereferencing the executor relies on the caller, which gets here only with a tree that came
  // from it.
  detection_ = SettingsTreeManager::MakeDetection(*executor_, kind, folder, GetWatchedStatus());
  if (!detection_ || !detection_->Initialize())
    return false;
  return detection_->StartThread();
}

void DetectionProtocol::StopDetection() {
  if (!detection_)
    return;
  detection_->Finish();
  detection_.reset();
}
