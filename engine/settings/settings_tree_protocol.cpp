/*
 * Carries settings items and states between two engines. An asking method sends one request block,
 * OnRequest answers it from the executor's own trees, and OnReply works the answer into the
 * asker's trees. Items travel one per reply with parents first, and a total reply ends the
 * exchange; a verification ends with its own reply, while a state or check request that succeeds
 * is not answered. The count and the children-only flag are shared by the serving methods and must
 * be set before the first item is sent.
 */
#include "engine/settings/settings_tree_protocol.h"

#include "engine/executor/executor_thread.h"
#include "engine/kyvfile/quor_file_image_list.h"
#include "engine/network/command_block_factory.h"
#include "engine/network/network_log.h"
#include "engine/request/icon_format_parameter_info.h"
#include "engine/settings/settings_tree_command_block.h"
#include "engine/settings/settings_tree_manager.h"
#include "platform/win/error.h"

namespace {

using Block = SettingsTreeCommandBlock;

CommandBlock* BuildSettingsTreeBlock(std::uint8_t* buffer, std::int32_t length) {
  return new SettingsTreeCommandBlock(buffer, length, true);
}

bool IsChosen(const SettingsObject& item) {
  return item.GetState() == SettingsObject::Selected ||
         item.GetState() == SettingsObject::PartlySelected;
}

// The node itself counts, so a node with two leaf children gives 3.
std::uint32_t CountNodes(const SettingsTree::Node& node) {
  std::uint32_t count = 1;
  for (const auto& child : node.children)
    count += CountNodes(*child);
  return count;
}

std::int32_t AsRange(std::uint32_t count) {
  return static_cast<std::int32_t>(count);
}

}  // namespace

SettingsTreeProtocol::SettingsTreeProtocol(ExecutorThread& executor, const StatusPtr& status)
    : QuorProtocol(status), executor_(executor) {
  CommandBlockFactory::RegisterBuilder(kSettingsTreeBlock, BuildSettingsTreeBlock);
}

bool SettingsTreeProtocol::Send(const NetworkCommand* completion, Block& request) {
  return SendRequest(completion, request);
}

// The value 1 or 0 is what AnswerNodeRequest reads back as its children-only flag.
bool SettingsTreeProtocol::RequestItems(const NetworkCommand* completion,
                                        SettingsTree::Node& node,
                                        bool children_only) {
  Block request(Block::kItemsRequest, &node, children_only ? 1 : 0);
  return Send(completion, request);
}

// The state travels as its number, which the serving side checks against the highest state before
// it casts it back.
bool SettingsTreeProtocol::SendState(SettingsTree::Node& node) {
  Block request(Block::kSetStateRequest, &node, static_cast<std::uint16_t>(node.item.GetState()));
  return Send(nullptr, request);
}

bool SettingsTreeProtocol::RequestReconciliation(const NetworkCommand* completion) {
  Block request(Block::kReconciliationRequest, nullptr, 0);
  return Send(completion, request);
}

bool SettingsTreeProtocol::RequestCheckItem(SettingsTree::Node& node) {
  Block request(Block::kCheckItemRequest, &node, 1);
  return Send(nullptr, request);
}

bool SettingsTreeProtocol::RequestVerification(const NetworkCommand* completion,
                                               SettingsTree& tree) {
  Block request(Block::kVerificationRequest, &tree.GetRoot(), 1);
  return Send(completion, request);
}

void SettingsTreeProtocol::SendErrorReply() {
  Block reply = Block::MakeErrorReply();
  SendCommandBlock(reply);
}

void SettingsTreeProtocol::OnUnexpectedRequest(CommandBlock*) {
  SendErrorReply();
}

// Every branch falls through to Complete, so a refused request ends the exchange just as an
// answered one does.
void SettingsTreeProtocol::OnRequest(CommandBlock* block) {
  GetStatus()->SetFinished(false);
  const Block request(block->GetBuffer(), block->GetLength(), false);
  if (!request.IsValid()) {
    SendErrorReply();
  } else if (request.GetRequestCode() == Block::kReconciliationRequest) {
    AnswerReconciliation();
  } else if (!AnswerNodeRequest(request)) {
    SendErrorReply();
  }
  Complete();
}

// Finds the node by tree kind and path, then acts on the request code. GetTree is used, not
// GetCurrentTree, so a tree that is not built yet is built before the lookup. False, for an
// unknown code, tree or path or a refused value, makes OnRequest send the error reply.
bool SettingsTreeProtocol::AnswerNodeRequest(const Block& request) {
  const std::uint16_t code = request.GetRequestCode();
  if (code > Block::kVerificationRequest)
    return false;
  SettingsTreePtr tree =
      executor_.GetSettingsTreeManager().GetTree(request.GetRequestTreeKind(), StatusPtr());
  SettingsTree::Node* node = tree ? tree->FindByPath(request.GetRequestPath()) : nullptr;
  if (!node)
    return false;
  switch (code) {
    case Block::kCheckItemRequest:
      // A disabled item has nothing to migrate: selecting it from the other machine is refused.
      if (!node->item.IsEnabled())
        return false;
      children_only_ = true;
      CheckSubtree(*node);
      return true;
    case Block::kItemsRequest: {
      children_only_ = request.GetValue() != 0;
      // The count comes first because each item reply carries it, and the asker sets its progress
      // range from it.
      count_ = CountRequested(*node);
      // Icons are assigned before the first reply is made from the nodes.
      AssignIcons(*tree);
      SendItems(*node);
      Block total(Block::kTotalReply, count_, nullptr);
      SendCommandBlock(total);
      return true;
    }
    case Block::kTotalRequest: {
      count_ = CountRequested(*node);
      Block total(Block::kTotalReply, count_, nullptr);
      SendCommandBlock(total);
      return true;
    }
    case Block::kSetStateRequest:
      // A number above the last state would give an enum value that no item can have, so it is
      // refused before the cast.
      if (request.GetValue() > SettingsObject::Unavailable)
        return false;
      node->item.SetState(static_cast<SettingsObject::State>(request.GetValue()));
      return true;
    // The verification request lands here. Its count of 1 makes the asker mark its tree as built.
    default: {
      count_ = 1;
      Block verified =
          Block::MakeShortReply(Block::kVerifiedReply, count_,
                                static_cast<std::uint16_t>(SettingsTree::GetTreeKind(*node)));
      SendCommandBlock(verified);
      return true;
    }
  }
}

// Works in two passes, because each item reply must already carry the total over all built trees.
// Trees that are not built are skipped, not built. The states are updated in the first pass, since
// both the counting and the sending go by them.
void SettingsTreeProtocol::AnswerReconciliation() {
  SettingsTreeManager& manager = executor_.GetSettingsTreeManager();
  count_ = 0;
  for (std::int32_t kind = 0; kind < SettingsTreeManager::kKindCount; ++kind) {
    SettingsTreePtr tree = manager.GetCurrentTree(kind);
    if (tree && tree->IsBuilt()) {
      tree->UpdateStates();
      count_ += CountSelectedItems(tree->GetRoot());
    }
  }
  GetStatus()->SetRange(0, AsRange(count_));
  for (std::int32_t kind = 0; kind < SettingsTreeManager::kKindCount; ++kind) {
    SettingsTreePtr tree = manager.GetCurrentTree(kind);
    if (tree && tree->IsBuilt())
      SendSelectedItems(tree->GetRoot());
  }
  Block total(Block::kTotalReply, count_, nullptr);
  SendCommandBlock(total);
}

// Disabled items keep their state, and the walk goes on below them. A cancel stops the walk but
// leaves the items already selected as they are.
void SettingsTreeProtocol::CheckSubtree(SettingsTree::Node& node) {
  for (SettingsTree::Walker walker(&node); !walker.AtEnd() && !GetStatus()->IsCancelled();
       walker.Advance()) {
    SettingsObject& item = walker.Get()->item;
    if (item.IsEnabled())
      item.SetState(SettingsObject::Selected);
  }
}

std::uint32_t SettingsTreeProtocol::CountRequested(SettingsTree::Node& node) {
  return children_only_ ? static_cast<std::uint32_t>(node.children.size()) : CountNodes(node);
}

void SettingsTreeProtocol::AssignIcons(SettingsTree& tree) {
  IconFormatParameterInfo icons;
  switch (tree.GetKind()) {
    case SettingsTreeManager::kApplication:
      icons.SetFormat(IconFormatParameterInfo::kPath);
      break;
    case SettingsTreeManager::kFavrik:
      icons.SetFormat(IconFormatParameterInfo::kImage);
      break;
    // The System tree gets no icons.
    default:
      return;
  }
  icons.SetImageList(&executor_.GetFileImageList());
  tree.AssignIcons(false, icons);
}

// Sends one item with the total of the whole answer, not a running number, and moves the serving
// side's progress on by one.
void SettingsTreeProtocol::SendItem(const SettingsTree::Node& node) {
  Block reply(Block::kItemReply, count_, &node);
  SendCommandBlock(reply);
  GetStatus()->IncrementStatus();
}

// Sends a child before its own children, because the asker looks up the parent by path when it
// inserts an item. The starting node is not sent.
void SettingsTreeProtocol::SendItems(SettingsTree::Node& node) {
  for (auto& child : node.children) {
    if (GetStatus()->IsCancelled())
      return;
    SendItem(*child);
    if (!children_only_)
      SendItems(*child);
  }
}

// Counts the chosen leaves plus each parent that has one below it. A folder with two chosen leaves
// and one unchosen gives 2 + 1 = 3; the root above it passes the 3 on without adding itself, as it
// is not sent either.
std::uint32_t SettingsTreeProtocol::CountSelectedItems(const SettingsTree::Node& node) {
  if (node.children.empty())
    return IsChosen(node.item) ? 1 : 0;
  std::uint32_t count = 0;
  for (const auto& child : node.children) {
    if (GetStatus()->IsCancelled())
      break;
    count += CountSelectedItems(*child);
  }
  return count != 0 && node.parent ? count + 1 : count;
}

// An item that is not chosen cuts off its whole subtree, so a parent must be at least partly
// selected for its children to be sent.
void SettingsTreeProtocol::SendSelectedItems(const SettingsTree::Node& node) {
  if (!IsChosen(node.item))
    return;
  if (node.parent)
    SendItem(node);
  for (const auto& child : node.children) {
    if (GetStatus()->IsCancelled())
      return;
    SendSelectedItems(*child);
  }
}

void SettingsTreeProtocol::OnErrorReply(CommandBlock*) {
  Cancel();
  // The requester waits for the exchange to complete; an error ends it.
  if (!IsServing())
    Complete();
}

void SettingsTreeProtocol::OnReply(CommandBlock* block) {
  const Block reply(block->GetBuffer(), block->GetLength(), false);
  if (!reply.IsValid()) {
    // A reply that cannot be read ends the exchange at once; without Complete the requester would
    // go on waiting for a total.
    NetworkLog(0, "%sOnReply - reply refused", GetLogPrefix().c_str());
    GetStatus()->SetErrorCode(win::ERROR_INVALID_DATA);
    Cancel();
    Complete();
    return;
  }
  count_ = reply.GetCount();
  switch (reply.GetReplyKind()) {
    case Block::kItemReply:
      OnItemReply(reply);
      break;
    case Block::kTotalReply:
      GetStatus()->SetRange(0, AsRange(count_));
      Complete();
      break;
    case Block::kVerifiedReply: {
      SettingsTreePtr tree =
          executor_.GetSettingsTreeManager().GetCurrentTree(reply.GetReplyTreeKind());
      if (tree)
        tree->SetBuilt(count_ != 0xFFFFFFFFu);
      Complete();
      break;
    }
    default:
      break;
  }
}

// Adds one received item below its parent. The item is dropped when the parent is not in the tree,
// when it has no name, or when the parent already holds a matching child, which then stays
// unchanged. Progress moves on even for a dropped item.
void SettingsTreeProtocol::OnItemReply(const Block& reply) {
  if (!reply.HasMoreFlag())
    return;
  const std::int32_t kind = reply.GetReplyTreeKind();
  SettingsTreePtr tree = kind < SettingsTreeManager::kKindCount
                             ? executor_.GetSettingsTreeManager().GetTree(kind, StatusPtr())
                             : SettingsTreePtr();
  const std::string path = reply.GetText(Block::kPathText);
  if (tree && !path.empty()) {
    // For A\B\C the parent is looked up as A\B; a path without a separator goes below the root.
    const std::size_t separator = path.rfind('\\');
    SettingsTree::Node* parent = separator == std::string::npos
                                     ? &tree->GetRoot()
                                     : tree->FindByPath(path.substr(0, separator));
    const SettingsObject item = reply.ReadItem();
    if (parent && !item.GetName().empty() && SettingsTree::FindChild(*parent, item) < 0)
      SettingsTree::InsertChild(*parent, SettingsTree::Node(item));
  }
  GetStatus()->SetRange(0, AsRange(count_));
  GetStatus()->IncrementStatus();
}
