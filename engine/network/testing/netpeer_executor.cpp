#include "engine/network/testing/netpeer_executor.h"

#include <cstdio>
#include <cstdlib>

#include "engine/accounts/path_map.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/accounts/path_mapping.h"
#include "engine/executor/create_executor_thread_process.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/network/network_command.h"
#include "engine/network/quor_protocol.h"
#include "engine/network/testing/netpeer_remote.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/settings/settings_tree_protocol.h"
#include "engine/storage/remote_storage.h"
#include "platform/win/error.h"
#include "platform/win/sync.h"
#include "platform/win/waitable.h"
#include "shared/crypto/encrypted_data.h"
#include "shared/process/auto_run_process.h"

namespace netpeer {
namespace {

// A tree reply that never comes ends the wait after this long.
constexpr win::DWORD kReplyWait = 15000;

Connection* CurrentConnection() {
  const ExecutorThread* executor = ExecutorThreadManager::GetInstance().GetExecutorThread();
  return executor ? executor->GetConnection() : nullptr;
}

void PrintPathMap(ExecutorThread& executor) {
  const PathMapPtr map = executor.GetPathMapManager().GetPathMap(StatusPtr(), true);
  int count = 0;
  for (PathMap::Iterator at = map ? map->Begin(true) : PathMap::Iterator(); at.IsValid(); ++at) {
    const PathMappingPtr mapping = at.GetMapping();
    Print("mapping " + std::to_string(mapping->GetId()) + " " +
          mapping->GetSourcePath().GetString() + "|" + mapping->GetDestinationPath().GetString());
    ++count;
  }
  Print("mappings " + std::to_string(count));
}

int PrintItems(const SettingsTree::Node& node) {
  int count = 0;
  for (const auto& child : node.children) {
    Print("item " + SettingsTree::PathOf(*child, false));
    count += 1 + PrintItems(*child);
  }
  return count;
}

void PrintTree(ExecutorThread& executor, std::int32_t kind) {
  const SettingsTreePtr tree = executor.GetSettingsTreeManager().GetCurrentTree(kind);
  if (!tree) {
    Print("items 0 87");
    return;
  }
  const win::HANDLE done = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
  SettingsTreeProtocol protocol(executor);
  NetworkCommand completion(done);
  win::DWORD error = win::ERROR_GRACEFUL_DISCONNECT;
  if (protocol.RequestItems(&completion, tree->GetRoot(), false))
    error = win::WaitForSingleObject(done, kReplyWait) == win::WAIT_OBJECT_0
                ? protocol.GetStatus()->GetErrorCode()
                : win::WAIT_TIMEOUT;
  win::CloseHandle(done);
  const int count = PrintItems(tree->GetRoot());
  Print("items " + std::to_string(count) + " " + std::to_string(error));
}

}  // namespace

void RunExecutorActions(const MachinePtr& source, const std::string& actions) {
  SetExecutorConnectionSource(&CurrentConnection);
  ExecutorThread* executor = nullptr;
  {
    CreateExecutorThreadProcess create(StatusPtr(new Status(0, 100)), &executor, source,
                                       CreateExecutorThreadProcess::kClient, EncryptedString());
    AutoRunProcess run(create);
  }
  auto* storage = executor ? dynamic_cast<RemoteStorage*>(executor->GetStorage()) : nullptr;
  if (!storage || !storage->Open()) {
    Print("executor 0");
    ExecutorThreadManager::GetInstance().ClearExecutorThread();
    delete executor;
    return;
  }
  ForEachAction(actions, [&](const std::vector<std::string>& fields) {
    const std::string& verb = fields[0];
    if (verb == "path-map")
      PrintPathMap(*executor);
    else if (verb == "tree" && fields.size() == 2)
      PrintTree(*executor, std::atoi(fields[1].c_str()));
    else if (verb == "read-value" && fields.size() == 3)
      ReadValue(*storage, fields[1], fields[2]);
    else if (verb == "scripts")
      CompareScripts(*executor);
    else
      return false;
    return true;
  });
  storage->Close();
  ExecutorThreadManager::GetInstance().ClearExecutorThread();
  delete executor;
  SetExecutorConnectionSource(nullptr);
}

}  // namespace netpeer
