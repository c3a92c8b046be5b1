/*
 * Builds, checks and reads the request and reply blocks that report the progress of a piece of
 * work. The constructors fill the fixed fields and, in a reply, place three texts at offsets
 * stored in the block. In a received block those offsets and lengths come from the sender, so
 * IsValid has to pass before the extra data pointers are used. ApplyTo copies a reply into a
 * Status.
 */
#include "engine/network/status_command_block.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "shared/logs/log.h"

namespace {

// Copies no terminator: the reply constructor leaves a one-byte gap after each text and relies on
// the block holding a zero there.
void WriteText(std::uint8_t* area, std::size_t offset, const std::string& text) {
  std::memcpy(area + offset, text.data(), text.size());
}

const char* RequestName(std::int32_t code) {
  switch (code) {
    case StatusCommandBlock::kCurrentStatus:
      return "CurrentStatusRequest";
    case StatusCommandBlock::kEntireStatus:
      return "EntireStatusRequest";
    default:
      return "Invalid Request!!!!!";
  }
}

const char* ReplyName(std::int32_t code) {
  switch (code) {
    case StatusCommandBlock::kCurrentStatus:
      return " CurrentStatusReply ";
    case StatusCommandBlock::kEntireStatus:
      return " EntireStatusReply ";
    default:
      return " Invalid Reply!!! ";
  }
}

}  // namespace

// The overhead of 44 is the 41 bytes before the extra data plus three closing zeros, so one extra
// byte gives a block of 45.
StatusCommandBlock::StatusCommandBlock(std::int32_t block_type,
                                       std::int32_t request,
                                       bool cancelled,
                                       std::uint16_t extra_length)
    : CommandBlock(extra_length + kRequestOverhead) {
  SetType(block_type);
  SetKind(kRequestKind);
  WriteUInt32(32, static_cast<std::uint32_t>(request));
  WriteUInt16(36, 0);
  WriteUInt16(38, extra_length);
  GetBuffer()[40] = cancelled ? 1 : 0;
}

// Reads the three texts once and hands them on, so the size of the block and the bytes copied into
// it come from the same strings even if the status changes meanwhile.
StatusCommandBlock::StatusCommandBlock(std::int32_t block_type,
                                       std::int32_t reply,
                                       const Status& status,
                                       std::uint16_t extra_length)
    : StatusCommandBlock(
          block_type,
          reply,
          status,
          {status.GetJoinStatusText(), status.GetStatusLabelText(), status.GetStatusText()},
          extra_length) {}

StatusCommandBlock::StatusCommandBlock(std::int32_t block_type,
                                       std::int32_t reply,
                                       const Status& status,
                                       const Texts& texts,
                                       std::uint16_t extra_length)
    : CommandBlock(
          static_cast<std::int32_t>(texts.join.size() + texts.label.size() + texts.text.size()) +
          extra_length + kReplyOverhead) {
  // Read once, so that the finished byte and the more flag below agree.
  const bool finished = status.IsFinished();
  SetType(block_type);
  SetKind(kReplyKind);
  WriteUInt32(32, static_cast<std::uint32_t>(reply));
  WriteUInt32(36, static_cast<std::uint32_t>(status.GetMaxRange()));
  WriteUInt32(40, static_cast<std::uint32_t>(status.GetMinRange()));
  WriteUInt32(44, static_cast<std::uint32_t>(status.GetPosition()));
  // With an empty join text, the label "Copy" and the text "a.txt", the offsets are 1, 6 and 12.
  // The block takes 9 + 66 = 75 bytes, and the extra data would start at 60 + 12 = 72, three bytes
  // before the end.
  const std::size_t label_offset = texts.join.size() + 1;
  const std::size_t text_offset = label_offset + texts.label.size() + 1;
  const std::size_t extra_offset = text_offset + texts.text.size() + 1;
  std::uint8_t* area = GetBuffer() + kTextArea;
  WriteText(area, 0, texts.join);
  WriteText(area, label_offset, texts.label);
  WriteText(area, text_offset, texts.text);
  WriteUInt16(48, 0);
  WriteUInt16(50, static_cast<std::uint16_t>(label_offset));
  WriteUInt16(52, static_cast<std::uint16_t>(text_offset));
  WriteUInt16(54, static_cast<std::uint16_t>(extra_offset));
  WriteUInt16(56, extra_length);
  GetBuffer()[58] = status.IsCancelled() ? 1 : 0;
  GetBuffer()[59] = finished ? 1 : 0;
  // The more flag keeps the asker's exchange open while the work runs; a current-status reply
  // stands alone and does not set it.
  if (reply == kEntireStatus)
    SetMoreFlag(!finished);
}

StatusCommandBlock::StatusCommandBlock(std::uint8_t* buffer, std::int32_t length, bool owner)
    : CommandBlock(buffer, length, owner) {}

std::uint8_t StatusCommandBlock::ReadByte(std::int32_t offset) const {
  return Contains(offset, 1) ? GetBuffer()[offset] : 0;
}

// Takes the position of the offset field, not the offset itself. If field 50 holds 1 and the end
// is 72, bytes 61 to 71 are searched; an empty text passes with its zero at 61.
bool StatusCommandBlock::HasText(std::int32_t field, std::int64_t end) const {
  const std::int64_t start = kTextArea + static_cast<std::int64_t>(ReadUInt16(field));
  if (start >= end || !Contains(start, end - start))
    return false;
  return std::memchr(GetBuffer() + start, 0, static_cast<std::size_t>(end - start)) != nullptr;
}

// Searches to the end of the block, not just to the extra data, so only IsValid ensures that the
// text stops before the extra data.
std::string StatusCommandBlock::TextAt(std::int32_t field) const {
  const std::int64_t start = kTextArea + static_cast<std::int64_t>(ReadUInt16(field));
  if (!Contains(start, 1))
    return std::string();
  const char* text = reinterpret_cast<const char*>(GetBuffer() + start);
  const auto* end =
      static_cast<const char*>(std::memchr(text, 0, static_cast<std::size_t>(GetLength() - start)));
  return end ? std::string(text, end) : std::string();
}

bool StatusCommandBlock::IsValid() const {
  if (!CommandBlock::IsValid())
    return false;
  switch (GetKind()) {
    case kRequestKind:
      return GetLength() >= kRequestOverhead &&
             Contains(41 + static_cast<std::int64_t>(ReadUInt16(36)), GetRequestExtraLength());
    case kReplyKind: {
      if (GetLength() < kReplyOverhead)
        return false;
      // The start of the extra data is also the limit that each text has to end before.
      const std::int64_t extra = kTextArea + static_cast<std::int64_t>(ReadUInt16(54));
      if (!Contains(extra, GetReplyExtraLength()))
        return false;
      // The texts lie before the extra data.
      return HasText(48, extra) && HasText(50, extra) && HasText(52, extra);
    }
    default:
      return false;
  }
}

StatusPtr StatusCommandBlock::ApplyTo(const StatusPtr& status) const {
  StatusPtr target = status ? status : StatusPtr(new Status(0, 100));
  target->SetRange(GetMinimum(), GetMaximum());
  target->SetPosition(GetPosition());
  target->SetFinished(IsReplyFinished());
  target->SetJoinStatusText(GetJoinText());
  target->SetStatusLabelText(GetStatusLabelText());
  target->SetStatusText(GetStatusText());
  // The flag is only set here and never cleared, so a local cancel survives a reply sent before
  // the other side learned of it.
  if (IsReplyCancelled())
    target->SetCancelled(true);
  return target;
}

void StatusCommandBlock::Dump(Log* log, const std::string& prefix) const {
  if (!log)
    return;
  if (IsRequest()) {
    log->Write(prefix + RequestName(GetCode()), 0);
    return;
  }
  const std::string reply = prefix + ReplyName(GetCode());
  char numbers[128];
  std::snprintf(numbers, sizeof numbers, "Max: %d, Min: %d, Position: %d%s", GetMaximum(),
                GetMinimum(), GetPosition(), HasMoreFlag() ? " (more)" : " (end)");
  log->Write(reply + numbers, 1);
  log->Write(
      reply + "Status: \"" + GetStatusText() + "\", StatusLabel: \"" + GetStatusLabelText() + "\"",
      2);
}

DetectionCommandBlock::DetectionCommandBlock(std::uint8_t tree_kind)
    : StatusCommandBlock(kDetectionBlock, kEntireStatus, false, 1) {
  *GetRequestExtraData() = tree_kind;
}

std::int32_t DetectionCommandBlock::GetTreeKind() const {
  // IsValid is asked before the extra byte is read, since its offset comes from the block. The -1
  // cannot clash with a kind, which is a byte from 0 to 255.
  if (!IsRequest() || GetRequestExtraLength() < 1 || !IsValid())
    return -1;
  return *GetRequestExtraData();
}

void DetectionCommandBlock::Dump(Log* log, const std::string& prefix) const {
  StatusCommandBlock::Dump(log, prefix);
  // The base method returns quietly on a null log, so the pointer is tested again.
  if (log && IsRequest())
    log->Write("tree = " + std::to_string(GetTreeKind()), 1);
}
