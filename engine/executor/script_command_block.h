// The script block (block type 7): a destination asks the source for the description of one or
// all of its compiled scripts, and the source answers with a list of them. A request holds a code
// and a zero-terminated name from payload byte 4; a reply holds a code, a count and the entries,
// each 32 bytes of size, time, checksum and name offset followed by its zero-terminated name.
#ifndef ENGINE_EXECUTOR_SCRIPT_COMMAND_BLOCK_H_
#define ENGINE_EXECUTOR_SCRIPT_COMMAND_BLOCK_H_

#include <cstdint>
#include <string>

#include "engine/executor/script_information.h"
#include "engine/network/command_block.h"

class ScriptCommandBlock : public CommandBlock {
 public:
  enum RequestCode : std::uint16_t {
    kOneScriptRequest = 0,
    kAllScriptsRequest = 1,
  };
  static constexpr std::uint16_t kListReply = 0;
  static constexpr std::int32_t kPayload = kBlockHeaderSize;
  static constexpr std::int32_t kRequestSlack = 40;
  static constexpr std::int32_t kReplySlack = 43;
  static constexpr std::int32_t kEntrySlack = 33;

  // A request for the script named (a file pattern) or, with code 1, all of them.
  ScriptCommandBlock(std::uint16_t code, const std::string& name);
  // A reply carrying the entries from `first` on that fit `largest` bytes; `first` is moved past
  // them.
  ScriptCommandBlock(ScriptInformationList::const_iterator& first,
                     ScriptInformationList::const_iterator last,
                     std::int32_t largest);
  // A received block.
  ScriptCommandBlock(std::uint8_t* buffer, std::int32_t length, bool owner);

  void Dump(Log* log, const std::string& prefix) const override;

  std::uint16_t GetCode() const { return ReadUInt16(kPayload); }
  // The request's name; false without a terminator inside the block.
  bool ReadName(std::string& name) const;
  std::uint32_t GetCount() const { return ReadUInt32(kPayload + 4); }
  // Appends the reply's entries; false (with those read) when an entry or its name reaches past
  // the block.
  bool ReadEntries(ScriptInformationList& list) const;

  static void RegisterBuilder();
};

#endif  // ENGINE_EXECUTOR_SCRIPT_COMMAND_BLOCK_H_
