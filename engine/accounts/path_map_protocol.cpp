/*
 * One class plays both ends of the exchange. RequestPathMap remembers the map to fill and sends
 * the request, ReadObject fills that map from the reply, and WriteObject serves requests from the
 * map of the calling thread's executor. Trouble in reading or on the other side ends as an error
 * code on the status.
 */
#include "engine/accounts/path_map_protocol.h"

#include "engine/accounts/path_map_manager.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/network/command_block.h"
#include "engine/network/serial_command_block.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"

PathMapProtocol::PathMapProtocol(const StatusPtr& status) : SerialProtocol(status) {}

std::int32_t PathMapProtocol::GetBlockType() const {
  return kPathMapBlock;
}

bool PathMapProtocol::RequestPathMap(const NetworkCommand* waiter, const PathMapPtr& map) {
  // Set before the request is sent, since ReadObject needs the map as soon as a reply arrives.
  target_map_ = map;
  SerialCommandBlock request(kPathMapBlock, 0, 0);
  return SendRequest(waiter, request);
}

void PathMapProtocol::PrepareSourceMap(ExecutorThread& executor) {
  // The returned map is dropped: the call is made so that the manager is already reconciled when
  // WriteObject asks it for the map.
  executor.GetPathMapManager().GetPathMap(StatusPtr(), true);
}

bool PathMapProtocol::WriteObject(CommandBlock* /*request*/,
                                  mfc::CArchive& archive,
                                  std::uint32_t& error) {
  ExecutorThread* executor = ExecutorThreadManager::GetInstance().GetExecutorThread();
  const PathMapPtr map =
      executor ? executor->GetPathMapManager().GetPathMap(StatusPtr(), true) : PathMapPtr();
  // Covers both a thread without an executor and an executor on neither side.
  if (!map) {
    error = kWriteFailed;
    return false;
  }
  try {
    map->Serialize(archive);
  } catch (const mfc::CArchiveException&) {
    error = kWriteFailed;
    return false;
  } catch (const mfc::CMemoryException&) {
    error = kWriteFailed;
    return false;
  }
  return true;
}

void PathMapProtocol::ReadObject(CommandBlock* /*reply*/, mfc::CArchive& archive) {
  // A reply that breaks off halfway leaves the map as it was, not with half the mappings.
  const PathMapPtr before = target_map_->CreateEmpty();
  before->Assign(*target_map_);
  try {
    target_map_->Serialize(archive);
  } catch (const mfc::CArchiveException&) {
    target_map_->Assign(*before);
    GetStatus()->SetErrorCode(kMalformedReply);
  }
}

void PathMapProtocol::OnError(CommandBlock* /*block*/, std::uint32_t error) {
  GetStatus()->SetErrorCode(error);
}
