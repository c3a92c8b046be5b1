// The settings-tree protocol (block type 2). On a source engine it answers requests against the
// executor's own trees: the items below a node, their count, the selected items of every tree,
// a node's new state. On a destination engine it sends those requests and builds or updates
// its trees from the replies.
#ifndef ENGINE_SETTINGS_SETTINGS_TREE_PROTOCOL_H_
#define ENGINE_SETTINGS_SETTINGS_TREE_PROTOCOL_H_

#include <cstdint>

#include "engine/network/command_block.h"
#include "engine/network/quor_protocol.h"
#include "engine/settings/settings_tree.h"

class ExecutorThread;
class SettingsTreeCommandBlock;

class SettingsTreeProtocol : public QuorProtocol {
 public:
  // Works on the trees of `executor`'s settings tree manager.
  explicit SettingsTreeProtocol(ExecutorThread& executor, const StatusPtr& status = StatusPtr());

  // Asking side; each is false when the subscription or the send fails.
  // The items below `node` (only its children, or its whole subtree in pre-order).
  bool RequestItems(const NetworkCommand* completion, SettingsTree::Node& node, bool children_only);
  // Tells the other machine the state of `node`; nothing is answered.
  bool SendState(SettingsTree::Node& node);
  // The selected and partly selected items of every built tree of the other machine.
  bool RequestReconciliation(const NetworkCommand* completion);
  bool RequestCheckItem(SettingsTree::Node& node);
  bool RequestVerification(const NetworkCommand* completion, SettingsTree& tree);

  void OnReply(CommandBlock* block) override;
  void OnRequest(CommandBlock* block) override;
  void OnErrorReply(CommandBlock* block) override;
  void OnUnexpectedRequest(CommandBlock* block) override;
  std::int32_t GetBlockType() const override { return kSettingsTreeBlock; }

  std::uint32_t GetCount() const { return count_; }

 protected:
  const char* GetClassName() const override { return "SettingsTreeProtocol"; }

 private:
  bool Send(const NetworkCommand* completion, SettingsTreeCommandBlock& request);
  void SendErrorReply();
  // Serving side: each answers one request; false sends the error reply.
  bool AnswerNodeRequest(const SettingsTreeCommandBlock& request);
  void AnswerReconciliation();
  void CheckSubtree(SettingsTree::Node& node);
  // The children of `node` when the children-only flag is set, else its nodes, itself included.
  std::uint32_t CountRequested(SettingsTree::Node& node);
  void SendItems(SettingsTree::Node& node);
  std::uint32_t CountSelectedItems(const SettingsTree::Node& node);
  void SendSelectedItems(const SettingsTree::Node& node);
  void SendItem(const SettingsTree::Node& node);
  void AssignIcons(SettingsTree& tree);
  // Asking side.
  void OnItemReply(const SettingsTreeCommandBlock& reply);
  void Advance();

  ExecutorThread& executor_;
  std::uint32_t count_ = 0;
  bool children_only_ = false;
};

#endif  // ENGINE_SETTINGS_SETTINGS_TREE_PROTOCOL_H_
