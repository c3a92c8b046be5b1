/*
 * Writes script requests and replies into a command block and reads them back from a received one.
 * Writer and reader share the offsets below, so a change to the layout must be made in both.
 * Reading checks each entry against the block's bounds before using it, because counts and offsets
 * come from the block itself.
 */
#include "engine/executor/script_command_block.h"

#include <cstring>

#include "engine/network/command_block_factory.h"
#include "shared/logs/log.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr std::int32_t kNameOffset = ScriptCommandBlock::kPayload + 4;
constexpr std::int32_t kEntriesOffset = ScriptCommandBlock::kPayload + 8;
constexpr std::int32_t kEntryHeader = 32;

// The slack of 33 is the 32-byte entry header plus one byte for the name's terminator, so a
// 10-character name takes 43 bytes.
std::int32_t EntrySize(const ScriptInformation& entry) {
  return ScriptCommandBlock::kEntrySlack + static_cast<std::int32_t>(entry.GetDisplayName().size());
}

// The zero-terminated text at `offset`; false when the block holds no terminator behind it.
bool ReadText(const CommandBlock& block, std::int32_t offset, std::string& text) {
  // The smaller of the two limits bounds the search, so the text is never looked for beyond either
  // of them.
  const std::int32_t end = std::min(block.GetSize(), block.GetLength());
  if (offset < 0 || offset >= end)
    return false;
  const auto* start = block.GetBuffer() + offset;
  const void* zero = std::memchr(start, 0, static_cast<std::size_t>(end - offset));
  if (!zero)
    return false;
  text.assign(reinterpret_cast<const char*>(start), static_cast<const std::uint8_t*>(zero) - start);
  return true;
}

CommandBlock* BuildScriptBlock(std::uint8_t* buffer, std::int32_t length) {
  return new ScriptCommandBlock(buffer, length, true);
}

}  // namespace

ScriptCommandBlock::ScriptCommandBlock(std::uint16_t code, const std::string& name)
    : CommandBlock(static_cast<std::int32_t>(name.size()) + kRequestSlack) {
  SetType(kScriptBlock);
  SetKind(kRequestKind);
  WriteUInt16(kPayload, code);
  std::memcpy(GetBuffer() + kNameOffset, name.data(), name.size());
}

// The base needs its size before any entry is written, so the lambda measures with its own
// iterator and leaves `first` alone; the loop in the body moves `first`. With `largest` 200 and
// 10-character names, 43 + 3 * 43 = 172 fits and a fourth entry would make 215, so three are
// counted. If not even the next entry fits, `first` stays where it was.
ScriptCommandBlock::ScriptCommandBlock(ScriptInformationList::const_iterator& first,
                                       ScriptInformationList::const_iterator last,
                                       std::int32_t largest)
    : CommandBlock([&] {
        std::int32_t size = kReplySlack;
        for (auto it = first; it != last && size + EntrySize(*it) <= largest; ++it)
          size += EntrySize(*it);
        return size;
      }()) {
  SetType(kScriptBlock);
  SetKind(kReplyKind);
  WriteUInt16(kPayload, kListReply);
  std::int32_t at = kEntriesOffset;
  std::uint32_t count = 0;
  for (; first != last && at + EntrySize(*first) <= GetSize() - (kReplySlack - 40); ++first) {
    const ScriptInformation& entry = *first;
    WriteUInt32(at, static_cast<std::uint32_t>(entry.GetSize()));
    WriteUInt32(at + 4, static_cast<std::uint32_t>(entry.GetSize() >> 32));
    const win::SYSTEMTIME& time = entry.GetLastModified();
    // The order of the fields is part of the layout and must match the array in ReadEntries.
    const win::WORD fields[] = {time.wYear, time.wMonth,  time.wDayOfWeek, time.wDay,
                                time.wHour, time.wMinute, time.wSecond,    time.wMilliseconds};
    for (int i = 0; i < 8; ++i)
      WriteUInt16(at + 8 + 2 * i, fields[i]);
    WriteUInt32(at + 24, entry.GetChecksum());
    // The name's offset counts from the end of the entry header, so 0 puts the name directly
    // behind it.
    WriteUInt32(at + 28, 0);
    std::memcpy(GetBuffer() + at + kEntryHeader, entry.GetDisplayName().data(),
                entry.GetDisplayName().size());
    at += EntrySize(entry);
    ++count;
  }
  WriteUInt32(kPayload + 4, count);
}

ScriptCommandBlock::ScriptCommandBlock(std::uint8_t* buffer, std::int32_t length, bool owner)
    : CommandBlock(buffer, length, owner) {}

void ScriptCommandBlock::RegisterBuilder() {
  CommandBlockFactory::RegisterBuilder(kScriptBlock, BuildScriptBlock);
}

// The 16-bit number at payload byte 2 is added to the usual start of the name; 0 leaves it at
// payload byte 4.
bool ScriptCommandBlock::ReadName(std::string& name) const {
  return ReadText(*this, kNameOffset + ReadUInt16(kPayload + 2), name);
}

bool ScriptCommandBlock::ReadEntries(ScriptInformationList& list) const {
  const std::uint32_t count = GetCount();
  std::int32_t at = kEntriesOffset;
  // The count is not checked beforehand, but each round needs a whole header inside the block and
  // moves on by at least 33 bytes, so too large a count ends with false at the block's end.
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!Contains(at, kEntryHeader))
      return false;
    std::string name;
    const std::uint32_t name_offset = ReadUInt32(at + 28);
    // Compared while still unsigned, so a huge offset is refused before the cast could make it
    // negative.
    if (name_offset > static_cast<std::uint32_t>(GetLength()) ||
        !ReadText(*this, at + kEntryHeader + static_cast<std::int32_t>(name_offset), name))
      return false;
    win::SYSTEMTIME time{};
    win::WORD* fields[] = {&time.wYear, &time.wMonth,  &time.wDayOfWeek, &time.wDay,
                           &time.wHour, &time.wMinute, &time.wSecond,    &time.wMilliseconds};
    for (int field = 0; field < 8; ++field)
      *fields[field] = ReadUInt16(at + 8 + 2 * field);
    list.emplace_back(name, ReadUInt32(at), ReadUInt32(at + 4), time, ReadUInt32(at + 24));
    // With offset 0 and a 5-character name this moves 32 + 0 + 5 + 1 = 38 bytes, the same as
    // EntrySize gives the writer.
    at += kEntryHeader + static_cast<std::int32_t>(name_offset + name.size()) + 1;
  }
  return true;
}

void ScriptCommandBlock::Dump(Log* log, const std::string& prefix) const {
  if (!log)
    return;
  // The kind has to be tested before the code, because kOneScriptRequest and kListReply are both
  // 0.
  if (GetKind() == kRequestKind) {
    if (GetCode() == kOneScriptRequest)
      log->Write(prefix + "script info request", 0);
    else if (GetCode() == kAllScriptsRequest)
      log->Write(prefix + "all script info request", 0);
    return;
  }
  if (GetCode() != kListReply)
    return;
  log->Write(prefix + FormatString("script info reply - number of replies %i",
                                   static_cast<int>(GetCount())),
             1);
  if (log->GetLevel() != 3)
    return;
  ScriptInformationList entries;
  // The answer is ignored on purpose of the listing: entries read before a broken one are still in
  // the list and get written.
  ReadEntries(entries);
  for (const ScriptInformation& entry : entries)
    entry.Dump(log);
}
