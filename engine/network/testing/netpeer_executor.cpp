/*
 * Runs a list of test actions over an executor's connection to a source machine and prints the
 * results as text lines. RunExecutorActions creates the executor, opens its remote storage, hands
 * each action to a helper by its verb, and then takes everything down. Some helpers go through the
 * executor's own managers, so they work on the maps and trees those hold; others fill fresh
 * objects through a protocol object. Protocol objects are given no connection here:
 * CurrentConnection is installed as the source of it, so an executor has to be registered while
 * actions run.
 */
#include "engine/network/testing/netpeer_executor.h"

#include <algorithm>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/accounts/account_profile_command_block.h"
#include "engine/accounts/account_profile_manager.h"
#include "engine/accounts/account_profile_protocol.h"
#include "engine/accounts/path_map.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/accounts/path_mapping.h"
#include "engine/accounts/system_supports_multi_user.h"
#include "engine/executor/create_executor_thread_process.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/executor/image_list_protocol.h"
#include "engine/kyvfile/quor_file_image_list.h"
#include "engine/network/network_command.h"
#include "engine/network/quor_protocol.h"
#include "engine/network/status_command_block.h"
#include "engine/network/testing/archive_hex.h"
#include "engine/network/testing/netpeer_remote.h"
#include "engine/settings/detection_protocol.h"
#include "engine/settings/making_favrik_scripts_process.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/settings/settings_tree_protocol.h"
#include "engine/settings/shortcut_map.h"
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

// Looks the executor up on every call instead of keeping a pointer, so the answer turns to null as
// soon as no executor is registered.
Connection* CurrentConnection() {
  const ExecutorThread* executor = ExecutorThreadManager::GetInstance().GetExecutorThread();
  return executor ? executor->GetConnection() : nullptr;
}

// Sends a request through `send` with a completion command and waits for the exchange's end;
// the error of the exchange, WAIT_TIMEOUT when it did not end, or 1226 when nothing was sent.
template <class Send>
win::DWORD Exchange(QuorProtocol& protocol, Send send) {
  // Manual reset and initially unsignalled: if the exchange ends before the wait below starts, the
  // event stays set and the wait returns at once.
  const win::HANDLE done = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
  NetworkCommand completion(done);
  // Stands only when `send` returns false; otherwise the wait's outcome replaces it. The
  // protocol's status is read only after the event was signalled, so a timeout is never mixed up
  // with an error of the exchange.
  win::DWORD error = win::ERROR_GRACEFUL_DISCONNECT;
  if (send(&completion))
    error = win::WaitForSingleObject(done, kReplyWait) == win::WAIT_OBJECT_0
                ? protocol.GetStatus()->GetErrorCode()
                : win::WAIT_TIMEOUT;
  win::CloseHandle(done);
  return error;
}

void PrintPathMap(ExecutorThread& executor) {
  const PathMapPtr map = executor.GetPathMapManager().GetPathMap(StatusPtr(), true);
  int count = 0;
  // Without a map the loop starts from a default iterator, which has to be invalid, and the total
  // printed is 0.
  for (PathMap::Iterator at = map ? map->Begin(true) : PathMap::Iterator(); at.IsValid(); ++at) {
    const PathMappingPtr mapping = at.GetMapping();
    Print("mapping " + std::to_string(mapping->GetId()) + " " +
          mapping->GetSourcePath().GetString() + "|" + mapping->GetDestinationPath().GetString());
    ++count;
  }
  Print("mappings " + std::to_string(count));
}

// Walks depth first, printing a parent before its children. The node passed in is neither printed
// nor counted: a root with two children, one of which has three of its own, gives (1 + 0) + (1 +
// 3) = 5.
int PrintItems(const SettingsTree::Node& node) {
  int count = 0;
  for (const auto& child : node.children) {
    Print("item " + SettingsTree::PathOf(*child, false));
    count += 1 + PrintItems(*child);
  }
  return count;
}

// The tree as the destination builds it from the source: detected there, then its items fetched.
void PrintTree(ExecutorThread& executor, std::int32_t kind) {
  const StatusPtr status(new Status(0, 100));
  const SettingsTreePtr tree = executor.GetSettingsTreeManager().GetTree(kind, status);
  // No tree at all prints the fixed error 87, which sets it apart from a tree that was built but
  // is empty.
  if (!tree) {
    Print("items 0 87");
    return;
  }
  const int count = PrintItems(tree->GetRoot());
  // Only a cancelled status counts as failure. A cancelled status with error code 0 is printed as
  // 1, so 0 in the output means the building was not cancelled.
  const win::DWORD error =
      status->IsCancelled() ? std::max<win::DWORD>(status->GetErrorCode(), 1) : 0;
  Print("items " + std::to_string(count) + " " + std::to_string(error));
}

// Counts the detection's snapshots and keeps the more flag of the last.
class CountingDetection : public DetectionProtocol {
 public:
  // The flag and the count are stored before the base class handles the reply, so whatever that
  // handling sets off already finds them up to date.
  void ApplyReply(StatusCommandBlock& reply) override {
    last_more_ = reply.HasMoreFlag();
    ++replies_;
    DetectionProtocol::ApplyReply(reply);
  }
  int GetReplies() const { return replies_; }
  bool GetLastMore() const { return last_more_; }

 private:
  // Atomic because PrintDetection reads them from its own thread, while replies may be applied on
  // another one.
  std::atomic<int> replies_{0};
  std::atomic<bool> last_more_{false};
};

// Prints "detected REPLIES MORE FINISHED ERROR". The kind travels as one byte, so 257 would be
// requested as 1. After a timeout the line is still printed, with the figures reached by then.
void PrintDetection(std::int32_t kind) {
  CountingDetection protocol;
  const win::DWORD error = Exchange(protocol, [&](const NetworkCommand* completion) {
    return protocol.RequestDetection(completion, static_cast<std::uint8_t>(kind));
  });
  Print("detected " + std::to_string(protocol.GetReplies()) + " " +
        std::to_string(protocol.GetLastMore() ? 1 : 0) + " " +
        std::to_string(protocol.GetWatchedStatus()->IsFinished() ? 1 : 0) + " " +
        std::to_string(error));
}

// Prints "images COUNT ERROR". The list is created before the request because the protocol is
// given its address to fill, and it has to outlive the exchange. The count is printed even when
// the exchange failed, so read it together with the error.
void PrintImageList() {
  QuorFileImageList received(false, false);
  received.Create();
  ImageListProtocol protocol;
  const win::DWORD error = Exchange(protocol, [&](const NetworkCommand* completion) {
    return protocol.RequestImageList(completion, &received);
  });
  Print("images " + std::to_string(received.GetKYVImageCount()) + " " + std::to_string(error));
}

// Prints "account-map COUNT ERROR HEX", where HEX is the map in its serialized form, so a test can
// compare the whole content. There is no Exchange here: the map and the status are read as soon as
// FetchMap returns.
void PrintAccountProfileMap() {
  AccountProfileMapPtr map(new AccountProfileMap());
  StatusPtr status(new Status(0, 100));
  AccountProfileProtocol(status).FetchMap(map);
  auto write = [&](mfc::CArchive& archive) { map->Serialize(archive, nullptr, nullptr); };
  Print("account-map " + std::to_string(map->GetCount()) + " " +
        std::to_string(status->GetErrorCode()) + " " + ArchiveHex(write));
}

void PrintAccountProfileTree() {
  AccountProfileTreePtr tree(new AccountProfileTree());
  StatusPtr status(new Status(0, 100));
  AccountProfileProtocol(status).FetchTree(tree);
  // Declared outside the lambda because the lambda captures it by reference and passes on its
  // address; it has to live until ArchiveHex has run.
  const AccountProfileTree::ExportFilter everything(true);
  auto write = [&](mfc::CArchive& archive) { tree->Serialize(archive, &everything); };
  Print("account-tree " + std::to_string(status->GetErrorCode()) + " " + ArchiveHex(write));
}

// The source's path map and shortcut map of a profile: "profile-maps ID FOLDERS ERROR SHORTCUTS
// ERROR", then "profile-folder SOURCE" for each of its folders.
void PrintProfileMaps(std::int32_t id) {
  // Builds a one-entry map by hand, so the profile need not be in the executor's map. Only the id
  // and two empty maps are set. They go in before Add because the fetches are given nothing but
  // the position and fill the maps found there.
  AccountProfileMapPtr map(new AccountProfileMap());
  AccountProfileMapping mapping;
  mapping.SetId(id);
  mapping.SetPathMap(PathMapPtr(new PathMap()));
  mapping.SetShortcutMap(ShortcutMapPtr(new ShortcutMap(true)));
  const AccountProfileMap::Iterator position = map->Add(mapping);
  StatusPtr path_status(new Status(0, 100));
  AccountProfileProtocol(path_status).FetchPathMap(position);
  // A second status keeps the two fetches apart: an error in the path map shows up in its own
  // column and does not carry over to the shortcut map.
  StatusPtr shortcut_status(new Status(0, 100));
  AccountProfileProtocol(shortcut_status).FetchShortcutMap(position);
  const PathMapPtr& folders = position.GetMapping().GetPathMap();
  Print("profile-maps " + std::to_string(id) + " " + std::to_string(folders->GetCount(true)) + " " +
        std::to_string(path_status->GetErrorCode()) + " " +
        std::to_string(position.GetMapping().GetShortcutMap()->NumMappings(true)) + " " +
        std::to_string(shortcut_status->GetErrorCode()));
  for (PathMap::Iterator at = folders->Begin(true); at.IsValid(); ++at)
    Print("profile-folder " + at.GetMapping()->GetSourcePath().GetString());
}

// Through the executor's storage, to the profile of `id` in the executor's map (0: none); done
// once the source has answered a later request.
void SwitchProfile(ExecutorThread& executor, RemoteStorage& storage, std::int32_t id) {
  const AccountProfileMapPtr map =
      executor.GetAccountProfileManager().GetAccountProfileMap(StatusPtr(), true);
  const AccountProfileMap::Iterator position = map->FindById(id);
  // An id that the map does not hold passes null just as 0 does, so it switches to no profile. The
  // result says only whether the request was sent.
  const bool sent =
      storage.SwitchProfileContext(position.IsValid() ? &position.GetMapping() : nullptr);
  // The answer itself is dropped; the call is here for its round trip, so that "switched" is
  // printed after the source has got past the switch request.
  AccountProfileProtocol().FetchSupportsMultiUser();
  Print("switched " + std::to_string(id) + " " + std::to_string(sent ? 1 : 0));
}

// The executor's account profile map, fetched from the source and completed here: "profile ID
// SOURCE -> DESTINATION" for each mapping.
void PrintAccountProfiles(ExecutorThread& executor) {
  const AccountProfileMapPtr map =
      executor.GetAccountProfileManager().GetAccountProfileMap(StatusPtr(), true);
  // Unlike the path map's output there is no closing total, so an empty map prints nothing.
  for (AccountProfileMap::Iterator it = map->Begin(); it.IsValid(); ++it) {
    const AccountProfileMapping& mapping = it.GetMapping();
    Print("profile " + std::to_string(mapping.GetId()) + " " +
          mapping.GetSourceAccount().GetString() + " -> " +
          mapping.GetDestinationAccount().GetString());
  }
}

// A bare request of block 10 with that code: "request CODE ERROR".
void SendAccountProfileRequest(std::uint32_t code) {
  // The code is cast without a check, so a test can also send values that the Request enumeration
  // does not name. The printed error is what Exchange returns: 1226 if the request was not sent,
  // 258 (WAIT_TIMEOUT) if its end never came.
  StatusPtr status(new Status(0, 100));
  AccountProfileProtocol protocol(status);
  AccountProfileCommandBlock request = AccountProfileCommandBlock::MakeRequest(
      static_cast<AccountProfileCommandBlock::Request>(code));
  const win::DWORD error = Exchange(protocol, [&](const NetworkCommand* completion) {
    return protocol.SendRequest(completion, request);
  });
  Print("request " + std::to_string(code) + " " + std::to_string(error));
}

// Prepares the profile of `id` in the executor's map as a per-profile pass does: "prepared ID
// RESULT DESTINATION SHORTCUTS", then "prepared-folder SOURCE|DESTINATION" for each folder.
void PrepareProfile(ExecutorThread& executor, std::int32_t id) {
  const AccountProfileMapPtr map =
      executor.GetAccountProfileManager().GetAccountProfileMap(StatusPtr(), true);
  const AccountProfileMap::Iterator position = map->FindById(id);
  // An unknown id prints the short form, with result 0 and neither destination nor shortcut count.
  if (!position.IsValid()) {
    Print("prepared " + std::to_string(id) + " 0");
    return;
  }
  const bool prepared = map->PrepareProfile(StatusPtr(new Status(0, 100)), &executor, position);
  const AccountProfileMapping& mapping = position.GetMapping();
  const ShortcutMapPtr& shortcuts = mapping.GetShortcutMap();
  // Printed for a failed preparation too, with whatever the mapping holds by then. A shortcut
  // count of -1 means there is no shortcut map, while 0 means an empty one.
  Print("prepared " + std::to_string(id) + " " + std::to_string(prepared ? 1 : 0) + " " +
        mapping.GetDestinationAccount().GetString() + " " +
        std::to_string(shortcuts ? shortcuts->NumMappings(true) : -1));
  if (!mapping.GetPathMap())
    return;
  for (PathMap::Iterator at = mapping.GetPathMap()->Begin(true); at.IsValid(); ++at) {
    const PathMappingPtr folder = at.GetMapping();
    Print("prepared-folder " + folder->GetSourcePath().GetString() + "|" +
          folder->GetDestinationPath().GetString());
  }
}

// Selects PATH of the guided-migration tree and has the source make the scripts of what is
// selected: "guided-start" once the making begins, then "guided RESULT CANCELLED".
void MakeGuidedScripts(ExecutorThread& executor, const std::string& path) {
  SettingsTree& tree =
      *executor.GetSettingsTreeManager().GetCurrentTree(SettingsTreeManager::kFavrik);
  // A path that is not in the tree changes nothing, and the making still runs with the selection
  // the tree already had.
  if (SettingsTree::Node* node = tree.FindByPath(path)) {
    node->item.SetState(SettingsObject::Selected);
    // Setting the state touches just this node; the tree's states are updated afterwards and
    // before the making process reads the selection.
    tree.UpdateStates();
  }
  const StatusPtr status(new Status(0, 100));
  MakingFavrikScriptsProcess making(executor, status);
  bool made = making.Initialize();
  Print("guided-start");
  // Execute is skipped when Initialize failed, but "guided-start" and Finish come in both cases,
  // so the output always has its two lines. The tree stays selected for later actions of the same
  // run.
  made = made && making.Execute();
  making.Finish();
  Print("guided " + std::to_string(made ? 1 : 0) + " " +
        std::to_string(status->IsCancelled() ? 1 : 0));
}

}  // namespace

// Order matters throughout: connection source, executor, storage, actions, and then the teardown.
// All actions share one executor, so what one changes in its maps, trees or profile context is
// what the next one finds.
void RunExecutorActions(const MachinePtr& source, const std::string& actions) {
  SetExecutorConnectionSource(&CurrentConnection);
  ExecutorThread* executor = nullptr;
  {
    // The process writes the new executor through the pointer's address. The inner block ends the
    // run and destroys the process before that pointer is looked at.
    CreateExecutorThreadProcess create(StatusPtr(new Status(0, 100)), &executor, source,
                                       CreateExecutorThreadProcess::kClient, EncryptedString());
    AutoRunProcess run(create);
  }
  // Null when there is no executor or when its storage is of another type; both end in "executor
  // 0".
  auto* storage = executor ? dynamic_cast<RemoteStorage*>(executor->GetStorage()) : nullptr;
  if (!storage || !storage->Open()) {
    Print("executor 0");
    ExecutorThreadManager::GetInstance().ClearExecutorThread();
    // Deleting is fine here even when no executor was created, since delete on a null pointer does
    // nothing.
    delete executor;
    return;
  }
  // False reports an action that is not handled: an unknown verb, or one with the wrong number of
  // fields where a number is required. Verbs without that check ignore extra fields. Numbers go
  // through atoi, so text that is not a number becomes 0, and "profile-switch" with such text
  // leaves the profile. "multi-user" asks twice and prints both answers, which shows whether a
  // repeated question gets the same one.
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
    else if (verb == "detect" && fields.size() == 2)
      PrintDetection(std::atoi(fields[1].c_str()));
    else if (verb == "images")
      PrintImageList();
    else if (verb == "account-map")
      PrintAccountProfileMap();
    else if (verb == "account-tree")
      PrintAccountProfileTree();
    else if (verb == "profile-maps" && fields.size() == 2)
      PrintProfileMaps(std::atoi(fields[1].c_str()));
    else if (verb == "account-profiles")
      PrintAccountProfiles(*executor);
    else if (verb == "account-request" && fields.size() == 2)
      SendAccountProfileRequest(static_cast<std::uint32_t>(std::atoi(fields[1].c_str())));
    else if (verb == "multi-user")
      Print("multi-user " + std::to_string(SystemSupportsMultiUser(*executor, true) ? 1 : 0) + " " +
            std::to_string(SystemSupportsMultiUser(*executor, true) ? 1 : 0));
    else if (verb == "profile-prepare" && fields.size() == 2)
      PrepareProfile(*executor, std::atoi(fields[1].c_str()));
    else if (verb == "profile-switch" && fields.size() == 2)
      SwitchProfile(*executor, *storage, std::atoi(fields[1].c_str()));
    else if (verb == "guided" && fields.size() == 2)
      MakeGuidedScripts(*executor, fields[1]);
    else
      return false;
    return true;
  });
  // The storage was obtained from the executor, so it is closed while the executor still exists.
  // The executor is unregistered before it is deleted, so CurrentConnection cannot reach a
  // destroyed object, and the connection source is removed last.
  storage->Close();
  ExecutorThreadManager::GetInstance().ClearExecutorThread();
  delete executor;
  SetExecutorConnectionSource(nullptr);
}

}  // namespace netpeer
