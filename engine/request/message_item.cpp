/*
 * Compares items for equality and for listing order, ignoring case in texts.
 */
#include "engine/request/message_item.h"

#include "shared/errors/string_utility.h"

// Level is left out: one text at levels 1 and 2 is equal.
bool MessageItem::operator==(const MessageItem& other) const {
  return group_ == other.group_ && StringUtility::CompareNoCase(text_, other.text_) == 0;
}

bool MessageItem::operator<(const MessageItem& other) const {
  if (group_ == other.group_ && level_ == other.level_)
    return StringUtility::CompareNoCase(text_, other.text_) < 0;
  if (group_ != other.group_)
    return !group_;
  return level_ < other.level_;
}
