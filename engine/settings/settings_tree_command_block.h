// The settings-tree block (block type 2): how a destination engine asks a source engine for the
// items of its settings trees and sends the user's selection back. A request carries a code, a
// tree kind, a value and a node's path; a reply carries a count, a reply kind and, for an item,
// its tree kind, icon and seven texts found by their offsets.
#ifndef ENGINE_SETTINGS_SETTINGS_TREE_COMMAND_BLOCK_H_
#define ENGINE_SETTINGS_SETTINGS_TREE_COMMAND_BLOCK_H_

#include <cstdint>
#include <string>

#include "engine/network/command_block.h"
#include "engine/settings/settings_tree.h"

class SettingsTreeCommandBlock : public CommandBlock {
 public:
  enum RequestCode : std::uint16_t {
    kCheckItemRequest = 0,
    kItemsRequest = 1,
    kTotalRequest = 2,
    kReconciliationRequest = 3,
    kSetStateRequest = 4,
    kVerificationRequest = 5,
  };
  enum ReplyKind : std::uint16_t {
    kErrorReply = 0,
    kItemReply = 1,
    kTotalReply = 2,
    kVerifiedReply = 3,
  };
  // The texts of an item reply, in their order in the block.
  enum Text : int {
    kPathText = 0,
    kScriptPathText,
    kStoreText,
    kApplyText,
    kValidateText,
    kCompiledScriptText,
    kDetectedFileText,
    kTextCount,
  };

  static constexpr std::int32_t kPayload = kBlockHeaderSize;
  static constexpr std::int32_t kRequestPathOffset = kPayload + 6;
  static constexpr std::int32_t kRequestSize = 42;
  static constexpr std::int32_t kReplyTextsOffset = kPayload + 24;
  static constexpr std::int32_t kShortReplySize = 60;
  static constexpr std::int32_t kItemReplySize = 66;

  // A request about `node` (none: a request naming no node, of tree kind 0).
  SettingsTreeCommandBlock(std::uint16_t code, const SettingsTree::Node* node, std::uint16_t value);
  // An item or total reply: with a node, the item; with none, empty texts.
  SettingsTreeCommandBlock(std::uint16_t reply_kind,
                           std::uint32_t count,
                           const SettingsTree::Node* node);
  // A received block.
  SettingsTreeCommandBlock(std::uint8_t* buffer, std::int32_t length, bool owner);

  // A short reply carrying only a count and a tree kind.
  static SettingsTreeCommandBlock MakeShortReply(std::uint16_t reply_kind,
                                                 std::uint32_t count,
                                                 std::uint16_t tree_kind);
  // The error reply.
  static SettingsTreeCommandBlock MakeErrorReply();

  // A request whose path ends inside the block, or a reply whose seven texts start and end
  // inside it.
  bool IsValid() const override;
  void Dump(Log* log, const std::string& prefix) const override;

  bool IsRequest() const { return GetKind() == kRequestKind; }
  std::uint16_t GetRequestCode() const { return ReadUInt16(kPayload); }
  std::uint16_t GetRequestTreeKind() const { return ReadUInt16(kPayload + 2); }
  std::uint16_t GetValue() const { return ReadUInt16(kPayload + 4); }
  std::string GetRequestPath() const;

  std::uint32_t GetCount() const { return ReadUInt32(kPayload); }
  std::uint16_t GetReplyKind() const { return ReadUInt16(kPayload + 4); }
  std::uint16_t GetReplyTreeKind() const { return ReadUInt16(kPayload + 6); }
  std::uint16_t GetIcon() const { return ReadUInt16(kPayload + 8); }
  std::uint16_t GetTextOffset(Text text) const { return ReadUInt16(kPayload + 10 + 2 * text); }
  // A text of a reply; empty when the block has none there.
  std::string GetText(Text text) const;

  // The item of an item reply: named by its path's last component, Unselected and Enabled.
  SettingsObject ReadItem() const;

 private:
  // Whether a zero-ended text starts at `position` and ends inside the block.
  bool HasTextAt(std::int64_t position) const;
  std::string TextAt(std::int64_t position) const;
};

// The last component of a backslash-separated path (the whole path when it has one).
std::string LastPathComponent(const std::string& path);

#endif  // ENGINE_SETTINGS_SETTINGS_TREE_COMMAND_BLOCK_H_
