// The blocks of the protocols that watch another engine's long work (types 9 and 11).
//
//   request (kind 0): 32 request (0 current status, 1 entire status), 36 offset of the extra
//            data from 41 (16 bits), 38 extra length (16 bits), 40 cancelled (byte), 41 extra
//            data; size = extra length + 44
//   reply (kind 1): 32 reply, 36 maximum, 40 minimum, 44 position, 48/50/52/54 offsets of the
//            join text, status label text, status text and extra data in the text area
//            (16 bits each), 56 extra length (16 bits), 58 cancelled, 59 finished (bytes),
//            60 text area: the three texts each ending in a zero byte, then the extra data;
//            size = length of the three texts + extra length + 66
// Every block ends with three zero bytes. An entire-status reply has the more flag set while
// the reported status is not finished.
#ifndef ENGINE_NETWORK_STATUS_COMMAND_BLOCK_H_
#define ENGINE_NETWORK_STATUS_COMMAND_BLOCK_H_

#include <cstdint>
#include <string>

#include "engine/network/command_block.h"
#include "shared/process/status.h"

class StatusCommandBlock : public CommandBlock {
 public:
  enum Request : std::int32_t { kCurrentStatus = 0, kEntireStatus = 1 };

  // A request with `extra_length` zero bytes of extra data for the subclass to fill.
  StatusCommandBlock(std::int32_t block_type,
                     std::int32_t request,
                     bool cancelled,
                     std::uint16_t extra_length);
  // A reply holding a snapshot of `status`.
  StatusCommandBlock(std::int32_t block_type,
                     std::int32_t reply,
                     const Status& status,
                     std::uint16_t extra_length);
  // A received block.
  StatusCommandBlock(std::uint8_t* buffer, std::int32_t length, bool owner);

  // A request or reply whose extra data and texts lie inside the block, each text ending in a
  // zero byte before the end of the text area.
  bool IsValid() const override;
  void Dump(Log* log, const std::string& prefix) const override;

  bool IsRequest() const { return GetKind() == kRequestKind; }
  // The request or reply code.
  std::int32_t GetCode() const { return static_cast<std::int32_t>(ReadUInt32(32)); }

  bool IsRequestCancelled() const { return ReadByte(40) != 0; }
  std::uint16_t GetRequestExtraLength() const { return ReadUInt16(38); }
  std::uint8_t* GetRequestExtraData() const { return GetBuffer() + 41 + ReadUInt16(36); }

  std::int32_t GetMaximum() const { return static_cast<std::int32_t>(ReadUInt32(36)); }
  std::int32_t GetMinimum() const { return static_cast<std::int32_t>(ReadUInt32(40)); }
  std::int32_t GetPosition() const { return static_cast<std::int32_t>(ReadUInt32(44)); }
  std::string GetJoinText() const { return TextAt(48); }
  std::string GetStatusLabelText() const { return TextAt(50); }
  std::string GetStatusText() const { return TextAt(52); }
  std::uint16_t GetReplyExtraLength() const { return ReadUInt16(56); }
  std::uint8_t* GetReplyExtraData() const { return GetBuffer() + kTextArea + ReadUInt16(54); }
  bool IsReplyCancelled() const { return ReadByte(58) != 0; }
  bool IsReplyFinished() const { return ReadByte(59) != 0; }

  // Copies the reply into `status`, or into a new status (range 0 to 100) when none is given.
  StatusPtr ApplyTo(const StatusPtr& status) const;

  static constexpr std::int32_t kRequestOverhead = 44;
  static constexpr std::int32_t kReplyOverhead = 66;

 protected:
  static constexpr std::int32_t kTextArea = 60;

  std::uint8_t ReadByte(std::int32_t offset) const;
  // The text whose offset in the text area is the 16-bit field at `field`; empty when it does
  // not lie inside the block.
  std::string TextAt(std::int32_t field) const;

 private:
  struct Texts {
    std::string join;
    std::string label;
    std::string text;
  };

  StatusCommandBlock(std::int32_t block_type,
                     std::int32_t reply,
                     const Status& status,
                     const Texts& texts,
                     std::uint16_t extra_length);
  // True when a zero byte ends the text at `offset` of the text area before `end`.
  bool HasText(std::int32_t field, std::int64_t end) const;
};

// The detection request (type 11): an entire-status request whose one extra byte is the kind of
// the settings tree to detect (0 system settings, 1 applications, 2 guided migration); 45 bytes.
class DetectionCommandBlock : public StatusCommandBlock {
 public:
  explicit DetectionCommandBlock(std::uint8_t tree_kind);
  DetectionCommandBlock(std::uint8_t* buffer, std::int32_t length, bool owner)
      : StatusCommandBlock(buffer, length, owner) {}

  void Dump(Log* log, const std::string& prefix) const override;

  // The tree kind of a request; -1 without extra data.
  std::int32_t GetTreeKind() const;
};

#endif  // ENGINE_NETWORK_STATUS_COMMAND_BLOCK_H_
