/*
 * Implements both ends of the account profile exchange. The asking end stores a target object,
 * sends a request block, and has ReadObject fill the target when the reply comes; the Fetch
 * methods add a wait to this. The answering end finds the current executor's map or tree and
 * writes it in WriteObject, with CreateReplyBlock supplying the matching reply block. Context
 * switches, mode changes and checks are notifications that OnRequest applies without using
 * WriteObject. Errors on the asking end gather in the shared status, which the waiting code tests.
 */
#include "engine/accounts/account_profile_protocol.h"

#include "engine/accounts/account_profile_command_block.h"
#include "engine/accounts/account_profile_context.h"
#include "engine/accounts/account_profile_manager.h"
#include "engine/accounts/system_supports_multi_user.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/network/command_block.h"
#include "engine/network/network_command.h"
#include "engine/settings/settings_tree.h"
#include "engine/settings/settings_tree_manager.h"
#include "platform/mfc/archive.h"

namespace {

using Block = AccountProfileCommandBlock;

// The result can be null, and each caller tests for that before using it.
ExecutorThread* CurrentExecutor() {
  return ExecutorThreadManager::GetInstance().GetExecutorThread();
}

// The System, Application and guided-migration trees are detected again on their next use.
void ClearCurrentSettingsTrees(ExecutorThread& executor) {
  // A kind that has no current tree yet gives null and is skipped.
  for (std::int32_t kind = 0; kind < SettingsTreeManager::kKindCount; ++kind) {
    if (const SettingsTreePtr tree = executor.GetSettingsTreeManager().GetCurrentTree(kind))
      tree->Clear();
  }
}

// Walks depth first and sends one notification for each leaf; containers send nothing themselves.
// A group holding one selected and one unselected profile thus causes two messages, true and
// false. Any state other than Selected is sent as false.
void SendChecksBelow(const AccountProfileTree::Node& node) {
  for (const auto& child : node.children) {
    if (child->value.IsContainer()) {
      SendChecksBelow(*child);
      continue;
    }
    AccountProfileProtocol().SendCheck(AccountProfileTree::PathOf(*child),
                                       child->value.GetState() == AccountProfileObject::Selected);
  }
}

}  // namespace

AccountProfileProtocol::AccountProfileProtocol(const StatusPtr& status) : SerialProtocol(status) {
  // Runs for each protocol object, and SendChecksBelow creates one per leaf, so the registration
  // has to tolerate being repeated.
  AccountProfileCommandBlock::RegisterBuilder();
}

AccountProfileProtocol::~AccountProfileProtocol() = default;

std::int32_t AccountProfileProtocol::GetBlockType() const {
  return kAccountProfileBlock;
}

bool AccountProfileProtocol::RequestMap(const NetworkCommand* waiter,
                                        const AccountProfileMapPtr& map) {
  // Stored before sending, because ReadObject finds its target through this member once the reply
  // arrives.
  map_ = map;
  Block request = Block::MakeRequest(Block::kMapRequest);
  return SendRequest(waiter, request);
}

bool AccountProfileProtocol::RequestTree(const NetworkCommand* waiter,
                                         const AccountProfileTreePtr& tree) {
  tree_ = tree;
  Block request = Block::MakeRequest(Block::kTreeRequest);
  return SendRequest(waiter, request);
}

bool AccountProfileProtocol::RequestPathMap(const NetworkCommand* waiter,
                                            const AccountProfileMap::Iterator& position) {
  // Only the id travels, and the other end looks it up in its own map. The mapping here must
  // already own a path map, since ReadObject fills the existing one and refuses the reply if there
  // is none.
  position_ = position;
  Block request = Block::MakeIdRequest(Block::kPathMapRequest, position.GetMapping().GetId());
  return SendRequest(waiter, request);
}

bool AccountProfileProtocol::RequestShortcutMap(const NetworkCommand* waiter,
                                                const AccountProfileMap::Iterator& position) {
  // This is the same member that RequestPathMap uses, so one protocol object should have only one
  // of these two requests pending at a time.
  position_ = position;
  Block request = Block::MakeIdRequest(Block::kShortcutMapRequest, position.GetMapping().GetId());
  return SendRequest(waiter, request);
}

bool AccountProfileProtocol::AskSystemSupportsMultiUser(const NetworkCommand* waiter) {
  // Reset first, so that a yes from an earlier request cannot pass for the answer if this one
  // fails.
  supports_multi_user_ = false;
  Block request = Block::MakeRequest(Block::kSupportsMultiUserRequest);
  return SendRequest(waiter, request);
}

bool AccountProfileProtocol::AwaitReply(bool sent) {
  // If nothing was sent, no reply will come to end the wait.
  if (!sent)
    return false;
  NetworkCommand(GetStatus().get()).Wait();
  // The end of the wait does not prove success: an error reply, a lost connection and a cancel
  // must each be ruled out before the caller uses the target.
  return !GetStatus()->HasError() && !IsDisconnected() && !IsCancelled();
}

bool AccountProfileProtocol::FetchMap(const AccountProfileMapPtr& map) {
  // The request holds a pointer to this local object, which must therefore live through the wait.
  // It does, because the request is sent while the argument is evaluated and AwaitReply returns
  // before the scope ends. The other Fetch methods depend on the same order.
  const NetworkCommand completion;
  return AwaitReply(RequestMap(&completion, map));
}

bool AccountProfileProtocol::FetchTree(const AccountProfileTreePtr& tree) {
  const NetworkCommand completion;
  return AwaitReply(RequestTree(&completion, tree));
}

bool AccountProfileProtocol::FetchPathMap(const AccountProfileMap::Iterator& position) {
  const NetworkCommand completion;
  return AwaitReply(RequestPathMap(&completion, position));
}

bool AccountProfileProtocol::FetchShortcutMap(const AccountProfileMap::Iterator& position) {
  const NetworkCommand completion;
  return AwaitReply(RequestShortcutMap(&completion, position));
}

bool AccountProfileProtocol::FetchSupportsMultiUser() {
  const NetworkCommand completion;
  // False means either that the answer was no or that the request failed; only the status and
  // connection state tell these apart.
  return AwaitReply(AskSystemSupportsMultiUser(&completion)) && supports_multi_user_;
}

bool AccountProfileProtocol::SendNotification(CommandBlock& block) {
  // No waiter is passed, so the caller carries on without learning whether the other end applied
  // the change.
  return SendRequest(nullptr, block);
}

bool AccountProfileProtocol::SendContextSwitch(const AccountProfileMapping* mapping) {
  // A null mapping, or one without an id or a valid destination account, is sent as 0, which makes
  // SwitchContext drop the loaded profile and load no other.
  const std::int32_t id = mapping && mapping->IsComplete() ? mapping->GetId() : 0;
  Block block = Block::MakeIdRequest(Block::kContextSwitch, id);
  return SendNotification(block);
}

bool AccountProfileProtocol::SendCurrentOrMulti(bool multi_user) {
  Block block = Block::MakeCurrentOrMulti(multi_user);
  return SendNotification(block);
}

bool AccountProfileProtocol::SendCheck(const std::string& path, bool checked) {
  Block block = Block::MakeCheck(path, checked);
  return SendNotification(block);
}

void AccountProfileProtocol::SendAccountProfileChecks(const AccountProfileTree::Node& node) {
  SendChecksBelow(node);
}

void AccountProfileProtocol::OnRequest(CommandBlock* block) {
  // Blocks of other types go to the base class, as do this protocol's object requests, such as
  // kMapRequest, through the default case below.
  auto* request = dynamic_cast<Block*>(block);
  if (!request) {
    SerialProtocol::OnRequest(block);
    return;
  }
  switch (request->GetObjectCode()) {
    case Block::kContextSwitch:
      SwitchContext(request->GetId());
      return;
    case Block::kCurrentOrMulti:
      SetCurrentOrMulti(request->GetFlag());
      return;
    case Block::kCheck:
      // A check block from which no path can be obtained is dropped without an error.
      if (const std::optional<std::string> path = request->GetPath())
        Check(*path, request->GetChecked());
      return;
    default:
      SerialProtocol::OnRequest(block);
  }
}

void AccountProfileProtocol::SwitchContext(std::int32_t id) {
  // The old profile is released before the new one is looked up, so two are never held here at
  // once. If the id is unknown, no profile stays loaded.
  loaded_profile_.reset();
  ExecutorThread* executor = CurrentExecutor();
  if (id == 0 || !executor)
    return;
  const AccountProfileMapPtr map =
      executor->GetAccountProfileManager().GetAccountProfileMap(StatusPtr(), true);
  const AccountProfileMap::Iterator position = map->FindById(id);
  if (position.IsValid())
    loaded_profile_ = std::make_unique<LoadedAccountProfile>(map, position);
}

void AccountProfileProtocol::SetCurrentOrMulti(bool multi_user) {
  ExecutorThread* executor = CurrentExecutor();
  // Repeating the current mode must not discard the settings trees, as they would have to be
  // detected again.
  if (!executor || executor->IsMultiUser() == multi_user)
    return;
  executor->SetMultiUser(multi_user);
  ClearCurrentSettingsTrees(*executor);
}

void AccountProfileProtocol::Check(const std::string& path, bool checked) {
  ExecutorThread* executor = CurrentExecutor();
  if (!executor)
    return;
  const AccountProfileTreePtr tree =
      executor->GetAccountProfileManager().GetAccountProfileTree(StatusPtr(), true);
  AccountProfileTree::Node* node = tree->FindByPath(path);
  const auto state = checked ? AccountProfileObject::Selected : AccountProfileObject::Unselected;
  // An unknown path or an unchanged state ends here, which keeps the detected trees. Otherwise
  // only this node's state is set, and the trees are cleared because they were built for the old
  // selection.
  if (!node || node->value.GetState() == state)
    return;
  node->value.SetState(state);
  ClearCurrentSettingsTrees(*executor);
}

bool AccountProfileProtocol::WriteObject(CommandBlock* block,
                                         mfc::CArchive& archive,
                                         std::uint32_t& error) {
  auto* request = dynamic_cast<Block*>(block);
  ExecutorThread* executor = CurrentExecutor();
  // Without a block of the right type and an executor there is nothing to write from, so the
  // request is refused before the archive is touched.
  if (!request || !executor) {
    error = kInvalidRequest;
    return false;
  }
  AccountProfileManager& manager = executor->GetAccountProfileManager();
  switch (request->GetObjectCode()) {
    case Block::kMapRequest: {
      const AccountProfileMapPtr map = manager.GetAccountProfileMap(StatusPtr(), true);
      // Both creators are null here and in ReadObject, and the two ends must agree on that. The
      // path and shortcut maps of a profile are fetched by id through their own requests.
      return WriteOrRefuse([&] { map->Serialize(archive, nullptr, nullptr); }, error);
    }
    case Block::kTreeRequest: {
      const AccountProfileTreePtr tree = manager.GetAccountProfileTree(StatusPtr(), true);
      const AccountProfileTree::ExportFilter everything(true);
      return WriteOrRefuse([&] { tree->Serialize(archive, &everything); }, error);
    }
    case Block::kPathMapRequest:
    case Block::kShortcutMapRequest: {
      const AccountProfileMapPtr map = manager.GetAccountProfileMap(StatusPtr(), true);
      const AccountProfileMap::Iterator position = map->FindById(request->GetId());
      // The profile must be prepared before its maps are used below. The position is tested first,
      // so an unknown id never reaches PrepareProfile; both failures give the same error code.
      if (!position.IsValid() || !map->PrepareProfile(StatusPtr(), executor, position)) {
        error = kInvalidRequest;
        return false;
      }
      const AccountProfileMapping& mapping = position.GetMapping();
      if (request->GetObjectCode() == Block::kPathMapRequest)
        return WriteOrRefuse([&] { mapping.GetPathMap()->Serialize(archive); }, error);
      return WriteOrRefuse([&] { mapping.GetShortcutMap()->Serialize(archive); }, error);
    }
    case Block::kSupportsMultiUserRequest: {
      const bool supported = SystemSupportsMultiUser(*executor, true);
      // The answer travels as a DWORD of 1 or 0, and ReadObject must read the same width.
      return WriteOrRefuse([&] { archive << static_cast<win::DWORD>(supported ? 1 : 0); }, error);
    }
    default:
      error = kInvalidRequest;
      return false;
  }
}

void AccountProfileProtocol::ReadObject(CommandBlock* block, mfc::CArchive& archive) {
  auto* reply = dynamic_cast<Block*>(block);
  const std::uint32_t code = reply ? reply->GetObjectCode() : static_cast<std::uint32_t>(-1);
  const bool has_mapping = position_.IsValid();
  // Everything is checked before the first read: the code must be a known reply and its target
  // must exist. A map reply with no stored map_, for example, sets kInvalidRequest and leaves the
  // archive unread.
  const bool readable =
      (code == Block::kMapReply && map_) || (code == Block::kTreeReply && tree_) ||
      (code == Block::kPathMapReply && has_mapping && position_.GetMapping().GetPathMap()) ||
      (code == Block::kShortcutMapReply && has_mapping &&
       position_.GetMapping().GetShortcutMap()) ||
      code == Block::kSupportsMultiUserReply;
  if (!readable) {
    GetStatus()->SetErrorCode(kInvalidRequest);
    return;
  }
  ReadOrFlag([&] {
    switch (code) {
      case Block::kMapReply:
        map_->Serialize(archive, nullptr, nullptr);
        break;
      case Block::kTreeReply:
        tree_->Serialize(archive);
        break;
      case Block::kPathMapReply:
        position_.GetMapping().GetPathMap()->Serialize(archive);
        break;
      case Block::kShortcutMapReply:
        position_.GetMapping().GetShortcutMap()->Serialize(archive);
        break;
      // Only the multi-user answer can get here, because the check above let through just five
      // codes and the other four have their own cases.
      default: {
        win::DWORD answer = 0;
        archive >> answer;
        supports_multi_user_ = answer != 0;
      }
    }
  });
}

void AccountProfileProtocol::OnError(CommandBlock*, std::uint32_t error) {
  // Placing the code in the status is what lets AwaitReply report the failure to a waiting Fetch
  // method.
  GetStatus()->SetErrorCode(error);
}

std::unique_ptr<SerialCommandBlock> AccountProfileProtocol::CreateReplyBlock(
    CommandBlock* block,
    std::int32_t maximum_block_size,
    std::uint32_t remaining_length,
    std::uint32_t total_length,
    std::uint32_t error) {
  // The cast is to the base block type because only the object code is needed. ReplyTo turns a
  // request code into its reply code, and a block of another type or a code without a reply gives
  // null.
  auto* request = dynamic_cast<SerialCommandBlock*>(block);
  const std::optional<Block::Reply> reply =
      request ? Block::ReplyTo(request->GetObjectCode()) : std::nullopt;
  if (!reply)
    return nullptr;
  return std::make_unique<Block>(maximum_block_size, remaining_length, total_length, error, *reply);
}
