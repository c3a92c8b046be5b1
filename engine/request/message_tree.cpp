/*
 * Collects logged messages in a tree whose groups follow backslash-separated context paths, and
 * gives it back as nodes, text or archive lines. A node owns its children in an ordered vector and
 * also indexes them by kind and upper-cased text. Group levels are not updated as messages arrive:
 * AddMessage sets recount_needed_, and GetRoot then recounts and sorts. AddMessage also remembers
 * the last path and its group to skip repeated walks, so code that deletes nodes must reset that
 * cache.
 */
#include "engine/request/message_tree.h"

#include <algorithm>

#include "platform/mfc/archive.h"
#include "shared/errors/string_utility.h"
#include "shared/logs/tree_log.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr char kSeparator = '\\';
constexpr int kHighestLevel = 3;

// Empty components are kept: "a\b\" gives "a", "b" and "", and an empty path gives one empty
// component.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> components;
  std::size_t start = 0;
  for (std::size_t end; (end = path.find(kSeparator, start)) != std::string::npos; start = end + 1)
    components.push_back(path.substr(start, end - start));
  components.push_back(path.substr(start));
  return components;
}

// Calls `visit(node, depth)` for every node below `node` in pre-order; depth 0 for its children.
template <class Visit>
void VisitBelow(MessageNode& node, int depth, const Visit& visit) {
  for (std::size_t i = 0; i < node.GetChildCount(); ++i) {
    MessageNode& child = node.GetChild(i);
    visit(child, depth);
    VisitBelow(child, depth + 1, visit);
  }
}

}  // namespace

// Copies the whole subtree. The index is rebuilt rather than copied, because its raw pointers must
// lead to the new children.
MessageNode::MessageNode(const MessageNode& other, MessageNode* parent)
    : parent_(parent), item_(other.item_) {
  for (const auto& child : other.children_) {
    children_.push_back(std::make_unique<MessageNode>(*child, this));
    index_.emplace(KeyOf(child->item_), children_.back().get());
  }
}

// The kind is part of the key, so a group and a message with the same text can be siblings.
MessageNode::Key MessageNode::KeyOf(const MessageItem& item) {
  return {item.IsGroup(), StringUtility::ToUpper(item.GetText())};
}

MessageNode* MessageNode::FindChild(const MessageItem& key) const {
  const auto found = index_.find(KeyOf(key));
  return found == index_.end() ? nullptr : found->second;
}

MessageNode* MessageNode::InsertChild(const MessageNode& node) {
  // Finds the first child the item precedes or equals, so it goes in front of an equal one.
  // Between messages of levels 1 and 3, a message of level 2 lands in the middle.
  const auto at =
      std::upper_bound(children_.begin(), children_.end(), node.item_,
                       [](const MessageItem& item, const std::unique_ptr<MessageNode>& child) {
                         return item < child->item_ || item == child->item_;
                       });
  // Nodes are held by pointer, so growth of the vector does not move them and pointers in index_
  // and current_group_ stay valid.
  MessageNode* copy = children_.insert(at, std::make_unique<MessageNode>(node, this))->get();
  index_.emplace(KeyOf(copy->item_), copy);
  return copy;
}

MessageNode* MessageNode::InsertChild(const MessageItem& item) {
  return InsertChild(MessageNode(this, item));
}

void MessageNode::ClearChildren() {
  // The index goes first, as it points into the children about to be deleted.
  index_.clear();
  children_.clear();
}

// Gives a group the lowest level found below it, at most 3: a message of level 2 beside a subgroup
// of level 1 makes 1, and an empty group gets 3. Children are recounted before the sort because
// their order depends on their levels.
int MessageNode::Recount() {
  int lowest = kHighestLevel;
  for (const auto& child : children_)
    lowest = std::min(lowest, child->Recount());
  if (item_.IsGroup())
    item_.SetLevel(lowest);
  std::stable_sort(children_.begin(), children_.end(),
                   [](const std::unique_ptr<MessageNode>& a,
                      const std::unique_ptr<MessageNode>& b) { return a->item_ < b->item_; });
  return item_.GetLevel();
}

MessageTree* MessageTree::OfTreeLog(TreeLog& log) {
  // The cast is unchecked and relies on the tree log's factory making MessageTree objects, as the
  // one set by LogOptions::Install does.
  return static_cast<MessageTree*>(log.GetMessageTree());
}

MessageTree::MessageTree(const MessageTree& other) : LogMessageTree(other) {
  *this = other;
}

MessageTree& MessageTree::operator=(const MessageTree& other) {
  if (this == &other)
    return *this;
  root_.ClearChildren();
  root_.GetItem() = other.root_.GetItem();
  for (std::size_t i = 0; i < other.root_.GetChildCount(); ++i)
    root_.InsertChild(other.root_.GetChild(i));
  recount_needed_ = other.recount_needed_;
  // The cached group was deleted with the old children; the next AddMessage must walk from the
  // root.
  current_group_ = nullptr;
  last_path_.clear();
  return *this;
}

MessageTree::~MessageTree() = default;

void MessageTree::AddMessage(const std::string& path, const MessageItem& message) {
  recount_needed_ = true;
  if (!current_group_ || path != last_path_) {
    last_path_ = path;
    MessageNode* node = &root_;
    for (const std::string& component : Components(path)) {
      const MessageItem group(component, true, 0);
      MessageNode* child = node->FindChild(group);
      node = child ? child : node->InsertChild(group);
    }
    current_group_ = node;
  }
  // A text already in the group is dropped even if its case or level differs, so the level logged
  // first stays.
  if (!current_group_->FindChild(message))
    current_group_->InsertChild(message);
}

void MessageTree::AddLogMessage(const std::string& context, const std::string& text, int level) {
  AddMessage(context, MessageItem(text, false, level));
}

void MessageTree::Clear() {
  root_.ClearChildren();
  root_.GetItem() = MessageItem();
  current_group_ = nullptr;
  last_path_.clear();
}

MessageNode& MessageTree::GetRoot() {
  // An empty tree is not recounted, which would raise the root's level to 3.
  if (recount_needed_ && root_.GetChildCount() > 0) {
    recount_needed_ = false;
    root_.Recount();
  }
  return root_;
}

MessageNode* MessageTree::FindGroup(const Path& path) {
  MessageNode* node = &GetRoot();
  // Without this test an empty path would search for a group with an empty name.
  if (path.GetString().empty())
    return node;
  for (const std::string& component : Components(path.GetString())) {
    node = node->FindChild(MessageItem(component, true, 0));
    if (!node)
      return nullptr;
  }
  return node;
}

SettingsPath MessageTree::GetNodePath(const MessageNode& node) const {
  std::vector<const std::string*> texts;
  // Collects texts from the node upwards, leaving out the root, so they are joined in reverse
  // below.
  for (const MessageNode* at = &node; at && at != &root_; at = at->GetParent())
    texts.push_back(&at->GetItem().GetText());
  std::string path;
  for (auto text = texts.rbegin(); text != texts.rend(); ++text) {
    // The second test keeps an empty first component: "" and "a" give "\a", which splits back into
    // the same two.
    if (!path.empty() || text != texts.rbegin())
      path += kSeparator;
    path += **text;
  }
  return SettingsPath(path);
}

void MessageTree::PropagateSelection() {
  MessageNode& root = GetRoot();
  if (root.GetItem().IsSelected()) {
    for (std::size_t i = 0; i < root.GetChildCount(); ++i)
      root.GetChild(i).GetItem().SetSelected(true);
  }
  // Parents are visited before their children, so a selection passed down one level here is
  // carried on to all descendants. The root needs its own step above because VisitBelow does not
  // visit it.
  VisitBelow(root, 0, [](MessageNode& node, int) {
    if (node.GetItem().IsSelected()) {
      for (std::size_t i = 0; i < node.GetChildCount(); ++i)
        node.GetChild(i).GetItem().SetSelected(true);
    }
  });
}

std::string MessageTree::GetText() {
  std::string text;
  VisitBelow(GetRoot(), 0, [&text](MessageNode& node, int depth) {
    text.append(static_cast<std::size_t>(depth), '\t');
    text += node.GetItem().GetText();
    text += "\r\n";
  });
  return text;
}

void MessageTree::WriteLines(mfc::CArchive& archive) {
  if (!archive.IsStoring())
    return;
  VisitBelow(root_, 0, [&archive](MessageNode& node, int depth) {
    const std::string indent(static_cast<std::size_t>(depth), '\t');
    // A level 2 message "x" in a top-level group is written as one tab and "x (2)".
    archive.WriteString(FormatString("%s%s (%i)\n", indent.c_str(),
                                     node.GetItem().GetText().c_str(), node.GetItem().GetLevel()));
  });
}
