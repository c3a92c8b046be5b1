/*
 * Packs settings-tree nodes into request and reply blocks and unpacks received ones. The building
 * constructors size the buffer in the base initialiser, then write numbers at fixed payload
 * offsets and copy texts behind them. Reading goes the other way: the buffer constructor wraps
 * received bytes, IsValid checks that the texts lie inside the block, and GetRequestPath, GetText
 * and ReadItem turn them into strings and an item. The reading and writing halves share the
 * payload offsets and the order of the texts, so a layout change must be made in both.
 */
#include "engine/settings/settings_tree_command_block.h"

#include <array>
#include <cstring>

#include "shared/logs/log.h"
#include "shared/ui/resource_helpers.h"

namespace {

// The order must match the Text enum, because a text's index here selects the offset slot that
// GetText later reads.
std::array<std::string, SettingsTreeCommandBlock::kTextCount> TextsOf(
    const SettingsTree::Node& node) {
  const SettingsObject& item = node.item;
  return {SettingsTree::PathOf(node, false),
          item.GetScriptPath(),
          item.GetStoreFunction(),
          item.GetApplyFunction(),
          item.GetValidateFunction(),
          item.GetCompiledScriptPath(),
          item.GetDetectedFile()};
}

// Counts characters without their ending zeros, so the room for the zeros must come from the fixed
// size it is added to.
std::int32_t TextsLength(
    const std::array<std::string, SettingsTreeCommandBlock::kTextCount>& texts) {
  std::size_t length = 0;
  for (const std::string& text : texts)
    length += text.size();
  return static_cast<std::int32_t>(length);
}

}  // namespace

// "Apps\Mail" gives "Mail"; a path ending in a backslash gives an empty name.
std::string LastPathComponent(const std::string& path) {
  const std::size_t separator = path.rfind('\\');
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

// The base class needs the size before the body runs, so the path is built once to measure it and
// again to copy it. Without a node the tree kind is 0, which is also the System kind, so the kind
// alone does not show that no node was named.
SettingsTreeCommandBlock::SettingsTreeCommandBlock(std::uint16_t code,
                                                   const SettingsTree::Node* node,
                                                   std::uint16_t value)
    : CommandBlock(
          kRequestSize +
          (node ? static_cast<std::int32_t>(SettingsTree::PathOf(*node, false).size()) : 0)) {
  SetType(kSettingsTreeBlock);
  SetKind(kRequestKind);
  WriteUInt16(kPayload, code);
  WriteUInt16(kPayload + 2,
              node ? static_cast<std::uint16_t>(SettingsTree::GetTreeKind(*node)) : 0);
  WriteUInt16(kPayload + 4, value);
  if (node) {
    const std::string path = SettingsTree::PathOf(*node, false);
    std::memcpy(GetBuffer() + kRequestPathOffset, path.data(), path.size());
  }
}

SettingsTreeCommandBlock::SettingsTreeCommandBlock(std::uint16_t reply_kind,
                                                   std::uint32_t count,
                                                   const SettingsTree::Node* node)
    : CommandBlock(node ? kItemReplySize + TextsLength(TextsOf(*node)) : kShortReplySize) {
  SetType(kSettingsTreeBlock);
  SetKind(kReplyKind);
  WriteUInt32(kPayload, count);
  WriteUInt16(kPayload + 4, reply_kind);
  if (!node)
    return;
  // Reached only with a node; a reply without one returns above and leaves this flag untouched.
  SetMoreFlag(reply_kind == kItemReply);
  WriteUInt16(kPayload + 6, static_cast<std::uint16_t>(SettingsTree::GetTreeKind(*node)));
  WriteUInt16(kPayload + 8, static_cast<std::uint16_t>(node->item.GetIcon()));
  std::uint16_t offset = 0;
  int index = 0;
  for (const std::string& text : TextsOf(*node)) {
    // Offsets count from kReplyTextsOffset. Seven two-byte slots from payload byte 10 end at byte
    // 24, just where the texts begin, so another text would have to move them.
    WriteUInt16(kPayload + 10 + 2 * index++, offset);
    std::memcpy(GetBuffer() + kReplyTextsOffset + offset, text.data(), text.size());
    // The extra one steps over the zero that ends each text. Texts of 3, 0 and 5 characters start
    // at 0, 4 and 5, and the fourth at 11.
    offset = static_cast<std::uint16_t>(offset + text.size() + 1);
  }
}

SettingsTreeCommandBlock SettingsTreeCommandBlock::MakeShortReply(std::uint16_t reply_kind,
                                                                  std::uint32_t count,
                                                                  std::uint16_t tree_kind) {
  SettingsTreeCommandBlock reply(reply_kind, count, nullptr);
  // The constructor returns before writing a tree kind when it has no node, so it is filled in
  // here.
  reply.WriteUInt16(kPayload + 6, tree_kind);
  return reply;
}

SettingsTreeCommandBlock::SettingsTreeCommandBlock(std::uint8_t* buffer,
                                                   std::int32_t length,
                                                   bool owner)
    : CommandBlock(buffer, length, owner) {}

SettingsTreeCommandBlock SettingsTreeCommandBlock::MakeErrorReply() {
  SettingsTreeCommandBlock reply = MakeShortReply(kErrorReply, 0, 0);
  reply.SetErrorFlag(true);
  return reply;
}

bool SettingsTreeCommandBlock::HasTextAt(std::int64_t position) const {
  // Must come first: past the end, the subtraction below would go negative and its cast to size_t
  // would give memchr a huge range.
  if (!Contains(position, 1))
    return false;
  const std::uint8_t* start = GetBuffer() + position;
  return std::memchr(start, 0, static_cast<std::size_t>(GetLength() - position)) != nullptr;
}

// A missing text and a truly empty one both come back empty; IsValid tells them apart.
std::string SettingsTreeCommandBlock::TextAt(std::int64_t position) const {
  if (!HasTextAt(position))
    return std::string();
  return std::string(reinterpret_cast<const char*>(GetBuffer() + position));
}

bool SettingsTreeCommandBlock::IsValid() const {
  if (!CommandBlock::IsValid() || GetType() != kSettingsTreeBlock)
    return false;
  switch (GetKind()) {
    case kRequestKind:
      return HasTextAt(kRequestPathOffset);
    case kReplyKind:
      // The offsets come from the block itself, so each one is checked. This applies to every
      // reply kind, not just item replies.
      for (int text = 0; text < kTextCount; ++text) {
        if (!HasTextAt(kReplyTextsOffset + GetTextOffset(static_cast<Text>(text))))
          return false;
      }
      return true;
    default:
      return false;
  }
}

std::string SettingsTreeCommandBlock::GetRequestPath() const {
  return TextAt(kRequestPathOffset);
}

std::string SettingsTreeCommandBlock::GetText(Text text) const {
  return TextAt(kReplyTextsOffset + GetTextOffset(text));
}

SettingsObject SettingsTreeCommandBlock::ReadItem() const {
  // The constructor takes the script path after the three functions, whereas in the block it comes
  // before them.
  SettingsObject item(LastPathComponent(GetText(kPathText)), GetText(kStoreText),
                      GetText(kApplyText), GetText(kValidateText), GetText(kScriptPathText),
                      GetIcon());
  item.SetCompiledScriptPath(GetText(kCompiledScriptText));
  item.SetDetectedFile(GetText(kDetectedFileText));
  item.SetState(SettingsObject::Unselected);
  item.SetEnabled(true);
  return item;
}

void SettingsTreeCommandBlock::Dump(Log* log, const std::string& prefix) const {
  if (!log)
    return;
  std::string description;
  if (IsRequest()) {
    const int kind = GetRequestTreeKind();
    const std::string path = GetRequestPath();
    switch (GetRequestCode()) {
      case kCheckItemRequest:
        description = FormatString("check item request = %d, \"%s\"", kind, path.c_str());
        break;
      case kItemsRequest:
        description = FormatString("item request = %d, \"%s\"", kind, path.c_str());
        break;
      case kTotalRequest:
        description = FormatString("total request = %d, \"%s\"", kind, path.c_str());
        break;
      case kReconciliationRequest:
        description = "reconciliation request";
        break;
      case kVerificationRequest:
        description = "verification request";
        break;
      // A code without a case, such as kSetStateRequest, leaves the description empty, so just the
      // prefix is logged.
      default:
        break;
    }
    log->Write(prefix + description, 0);
    return;
  }
  switch (GetReplyKind()) {
    case kItemReply:
      description = FormatString("item reply = %d, %s", static_cast<int>(GetReplyTreeKind()),
                                 GetText(kPathText).c_str());
      break;
    case kTotalReply:
      // The cast makes the argument match %lu, since a 32-bit count need not be an unsigned long
      // on every platform.
      description = FormatString("total items reply = %lu", static_cast<unsigned long>(GetCount()));
      break;
    default:
      break;
  }
  log->Write(prefix + description, 1);
}
