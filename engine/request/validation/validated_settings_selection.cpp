/*
 * Carries the user's choice from the message tree over to the settings tree. The link between the
 * two is the current node: a group sets or clears it, and the messages met after it in the walk
 * act on it.
 */
#include "engine/request/validation/validated_settings_selection.h"

#include "engine/request/message_tree.h"
#include "engine/settings/settings_tree.h"

namespace {

class SelectionWalk {
 public:
  SelectionWalk(MessageTree& messages, SettingsTree& settings)
      : messages_(messages), settings_(settings) {}

  void VisitChildren(const MessageNode& node) {
    for (std::size_t i = 0; i < node.GetChildCount(); ++i) {
      const MessageNode& child = node.GetChild(i);
      // The node is visited before its children, so a group has already decided the current node
      // when its own messages are reached.
      Visit(child);
      VisitChildren(child);
    }
  }

 private:
  void Visit(const MessageNode& node) {
    const MessageItem& item = node.GetItem();
    if (!item.IsGroup()) {
      if (current_) {
        for (const auto& child : current_->children)
          child->item.SetState(SettingsObject::Selected);
      }
      return;
    }
    // Each group decides the current node anew, so that the messages of one group never select
    // below the node of an earlier one.
    current_ = nullptr;
    if (!item.IsSelected())
      return;
    const std::string path = messages_.GetNodePath(node).GetString();
    if (path.empty())
      return;
    current_ = settings_.FindByPath(path);
    if (current_)
      current_->item.SetState(SettingsObject::Selected);
  }

  MessageTree& messages_;
  SettingsTree& settings_;
  SettingsTree::Node* current_ = nullptr;
};

}  // namespace

void SelectValidatedSettings(MessageTree& messages, SettingsTree& settings) {
  SelectionWalk(messages, settings).VisitChildren(messages.GetRoot());
  // Done once after the walk, because the walk sets nodes singly and leaves the states of the
  // nodes around them as they were.
  settings.UpdateStates();
}
