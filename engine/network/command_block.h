// One engine-to-engine message: a 32-byte header of eight little-endian 32-bit words and a
// payload whose layout depends on the block's class. The same bytes travel over every
// transport.
#ifndef ENGINE_NETWORK_COMMAND_BLOCK_H_
#define ENGINE_NETWORK_COMMAND_BLOCK_H_

#include <cstdint>
#include <memory>
#include <string>

class Log;
class CallbackAddress;

// The protocol a block belongs to (header word 0).
enum BlockType : std::int32_t {
  kAdministrativeBlock = 0,
  kMachineInfoBlock = 1,
  kSettingsTreeBlock = 2,
  kPathMapBlock = 3,
  kUnusedBlock = 4,
  kRemoteStorageBlock = 5,
  kShortcutMapBlock = 6,
  kScriptBlock = 7,
  kDocumentTypeListBlock = 8,
  kFavrikMigrationBlock = 9,
  kAccountProfileBlock = 10,
  kDetectionBlock = 11,
  kFileRegisterMapBlock = 12,
  kImageListBlock = 13,
};

// Header word 1.
enum BlockKind : std::int32_t {
  kRequestKind = 0,
  kReplyKind = 1,
  kNotificationKind = 2,
};

inline constexpr int kBlockHeaderSize = 32;

class CommandBlock {
 public:
  // Wraps `length` bytes at `buffer`; with `owner` the block takes the buffer over (it must come
  // from new[]).
  CommandBlock(std::uint8_t* buffer, std::int32_t length, bool owner);
  // An owned, zero-filled buffer of `size` bytes with the size in word 2.
  explicit CommandBlock(std::int32_t size);
  // A copy of an owning block owns a copy of the bytes; a copy of a wrapping block shares them.
  CommandBlock(const CommandBlock& other);
  CommandBlock& operator=(const CommandBlock& other);
  virtual ~CommandBlock();

  // True when the block has a buffer and its own fields lie inside it.
  virtual bool IsValid() const;
  // Writes a description of the block to `log` after `prefix`; nothing in the base.
  virtual void Dump(Log* log, const std::string& prefix) const;

  std::int32_t GetType() const { return Word(0); }
  void SetType(std::int32_t type) { SetWord(0, type); }
  std::int32_t GetKind() const { return Word(1); }
  void SetKind(std::int32_t kind) { SetWord(1, kind); }
  std::int32_t GetSize() const { return Word(2); }
  void SetSize(std::int32_t size) { SetWord(2, size); }
  bool HasErrorFlag() const { return Word(4) != 0; }
  void SetErrorFlag(bool error) { SetWord(4, error ? 1 : 0); }
  bool HasMoreFlag() const { return Word(5) != 0; }
  void SetMoreFlag(bool more) { SetWord(5, more ? 1 : 0); }
  std::int32_t GetSubscriberId() const { return Word(6); }
  // Writes the address's subscriber id into word 6.
  void SetReplyAddress(const CallbackAddress& address);
  // Block type and subscriber id: where a received block is routed.
  CallbackAddress GetAddress() const;

  std::uint8_t* GetBuffer() const { return buffer_; }
  std::int32_t GetLength() const { return length_; }
  bool IsOwner() const { return owner_; }

  // Little-endian fields of the buffer; reads outside it give 0 and writes are dropped.
  std::uint32_t ReadUInt32(std::int32_t offset) const;
  std::uint16_t ReadUInt16(std::int32_t offset) const;
  void WriteUInt32(std::int32_t offset, std::uint32_t value);
  void WriteUInt16(std::int32_t offset, std::uint16_t value);
  // True when [offset, offset + length) lies inside the buffer.
  bool Contains(std::int64_t offset, std::int64_t length) const;

 protected:
  std::int32_t Word(int index) const { return static_cast<std::int32_t>(ReadUInt32(index * 4)); }
  void SetWord(int index, std::int32_t value) {
    WriteUInt32(index * 4, static_cast<std::uint32_t>(value));
  }

 private:
  void CopyFrom(const CommandBlock& other);

  std::uint8_t* buffer_ = nullptr;
  std::int32_t length_ = 0;
  bool owner_ = false;
  std::unique_ptr<std::uint8_t[]> storage_;
};

#endif  // ENGINE_NETWORK_COMMAND_BLOCK_H_
