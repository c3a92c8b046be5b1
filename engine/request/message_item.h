// MessageItem: one item of the validation message tree, a message (a text logged at a level) or a
// group (one component of a message's context path). Items are equal when their texts are equal
// without regard to case and they are of the same kind; they are ordered messages first, then
// lower levels first, then by upper-cased text.
#ifndef ENGINE_REQUEST_MESSAGE_ITEM_H_
#define ENGINE_REQUEST_MESSAGE_ITEM_H_

#include <string>

class MessageItem {
 public:
  // A group item of level 0 with an empty text.
  MessageItem() = default;
  MessageItem(std::string text, bool group, int level)
      : level_(level), group_(group), text_(std::move(text)) {}

  bool operator==(const MessageItem& other) const;
  // Whether this item is listed before `other`.
  bool operator<(const MessageItem& other) const;

  int GetLevel() const { return level_; }
  void SetLevel(int level) { level_ = level; }
  int GetIconIndex() const { return icon_index_; }
  void SetIconIndex(int index) { icon_index_ = index; }
  bool IsGroup() const { return group_; }
  bool IsSelected() const { return selected_; }
  void SetSelected(bool selected) { selected_ = selected; }
  const std::string& GetText() const { return text_; }

 private:
  int level_ = 0;
  int icon_index_ = -1;
  bool group_ = true;
  bool selected_ = false;
  std::string text_;
};

#endif  // ENGINE_REQUEST_MESSAGE_ITEM_H_
