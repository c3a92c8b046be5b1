// MessageTree: the validation messages of the process, as the tree log collects them. Inner
// items are the components of the messages' context paths, leaves the messages; the children of
// every node are kept in item order. Group levels are recounted (the most severe level below
// them, at most 3) when the tree is next read after an addition.
#ifndef ENGINE_REQUEST_MESSAGE_TREE_H_
#define ENGINE_REQUEST_MESSAGE_TREE_H_

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/request/message_item.h"
#include "shared/logs/log_message_tree.h"
#include "shared/paths/settings_path.h"

class TreeLog;
class TreeParameterInfo;
class XMLArchive;

class MessageNode {
 public:
  MessageNode() = default;
  MessageNode(MessageNode* parent, MessageItem item) : parent_(parent), item_(std::move(item)) {}
  // A deep copy whose parent is `parent`.
  MessageNode(const MessageNode& other, MessageNode* parent);
  MessageNode(const MessageNode&) = delete;
  MessageNode& operator=(const MessageNode&) = delete;

  MessageNode* GetParent() const { return parent_; }
  MessageItem& GetItem() { return item_; }
  const MessageItem& GetItem() const { return item_; }
  std::size_t GetChildCount() const { return children_.size(); }
  MessageNode& GetChild(std::size_t index) const { return *children_[index]; }

  // The child equal to `key`, or null.
  MessageNode* FindChild(const MessageItem& key) const;
  // Inserts a deep copy of `node` after every child that comes before it; the copy.
  MessageNode* InsertChild(const MessageNode& node);
  MessageNode* InsertChild(const MessageItem& item);
  void ClearChildren();
  // Sets the levels of the groups below (and of this node, when a group) from their children and
  // puts every node's children in item order again; this node's level.
  int Recount();

 private:
  using Key = std::pair<bool, std::string>;
  static Key KeyOf(const MessageItem& item);

  MessageNode* parent_ = nullptr;
  MessageItem item_;
  std::vector<std::unique_ptr<MessageNode>> children_;
  // The children by kind and upper-cased text, for lookups that do not depend on levels.
  std::map<Key, MessageNode*> index_;
};

class MessageTree : public LogMessageTree {
 public:
  // The tree of the process's tree log; null while there is none.
  static MessageTree* OfTreeLog(TreeLog& log);

  MessageTree() = default;
  // Copies the nodes deeply and the recount flag; no current group, an empty last path.
  MessageTree(const MessageTree& other);
  MessageTree& operator=(const MessageTree& other);
  ~MessageTree() override;

  // Adds the message below the groups named by the components of `path` (split at '\'); a
  // message equal to one of the group's children is not added again.
  void AddMessage(const std::string& path, const MessageItem& message);
  void Clear() override;
  // The root, after the recount an addition asked for.
  MessageNode& GetRoot();
  // The group named by the path's components, or null.
  MessageNode* FindGroup(const Path& path);
  // The texts of the node and its ancestors below the root, the root-most first.
  SettingsPath GetNodePath(const MessageNode& node) const;
  // Every node below a selected one becomes selected.
  void PropagateSelection();
  // One line per item below the root: a tab per ancestor below the root, the text, CR LF.
  std::string GetText();
  // The log-file form: the same lines, each "%s%s (%i)" and LF, with the levels as stored.
  void WriteLines(mfc::CArchive& archive) override;
  // The XML form of the items below `node`, as "Message" elements with "Name", "Selected", the
  // icon and a "SubTree": written as `parameters` ask, or a selection read back into the groups
  // it names (the Selected flags of messages sent back are ignored). Built with the validation
  // requests, in engine/request/validation/.
  void SerializeXML(XMLArchive& archive, MessageNode& node, TreeParameterInfo& parameters);

  void AddLogMessage(const std::string& context, const std::string& text, int level) override;

 private:
  MessageNode root_;
  MessageNode* current_group_ = nullptr;
  std::string last_path_;
  bool recount_needed_ = true;
};

#endif  // ENGINE_REQUEST_MESSAGE_TREE_H_
