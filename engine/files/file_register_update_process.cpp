/*
 * Fills an empty register map from one source, picked by the executor's side, its connection and
 * whether the storage is a live machine that can list its registry. FillMap reads with the client
 * it is given, or with null. FetchFromOtherEngine sends a request and waits for its completion.
 * Both take entries in the map as the sign of success.
 */
#include "engine/files/file_register_update_process.h"

#include "engine/executor/executor_thread.h"
#include "engine/files/file_register_map.h"
#include "engine/files/file_register_map_protocol.h"
#include "engine/network/network_command.h"
#include "engine/storage/engine_strings.h"
#include "engine/storage/storage.h"

namespace {

constexpr int kRunOnCallersThread = 4;

}  // namespace

FileRegisterUpdateProcess::FileRegisterUpdateProcess(ExecutorThread& executor,
                                                     QuorFileRegisterMap& map,
                                                     const StatusPtr& status)
    : DatabaseAccessProcess(executor.GetStorage(), kRunOnCallersThread, status),
      executor_(executor),
      map_(map) {}

FileRegisterUpdateProcess::~FileRegisterUpdateProcess() = default;

bool FileRegisterUpdateProcess::Execute() {
  if (map_.IsEmpty()) {
    GetStatus()->SetStatusText(LoadEngineString(kUpdatingFileRegistrationString));
    DatabaseAccessProcess::Execute();
    Storage* storage = GetStorage();
    const bool live = storage && storage->IsLiveMachine() && storage->CanEnumerateRegistry();
    if (executor_.GetFlag(ExecutorThread::kDestinationSide)) {
      if (executor_.IsConnected())
        return FetchFromOtherEngine();
      if (live)
        return FillMap(GetClient());
    } else if (!live) {
      return FillMap(nullptr);
    }
    // Two cases come here: a destination that is neither connected nor live, and a source side
    // whose storage is live. Neither fills the map, so the result below is false.
    GetStatus()->SetFinished(true);
  }
  return !map_.IsEmpty() && !GetStatus()->IsCancelled();
}

bool FileRegisterUpdateProcess::FillMap(DatabaseAccessClient* client) {
  map_.Fill(client);
  return !map_.IsEmpty();
}

bool FileRegisterUpdateProcess::FetchFromOtherEngine() {
  NetworkCommand completion(GetStatus().get());
  FileRegisterMapProtocol protocol(GetStatus());
  if (!protocol.Request(completion, &map_))
    return false;
  completion.Wait();
  return !map_.IsEmpty() && !GetStatus()->IsCancelled();
}
