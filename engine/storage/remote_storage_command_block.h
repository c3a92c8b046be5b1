// The remote storage block (block type 5): how a destination engine asks the source engine for
// the children of a folder or key and for the data of one item, and how the source answers.
// A request carries a code and an item kind at byte 32 and archived texts and records from byte
// 34; a reply carries little-endian fields from byte 32 (code, error, then a data length and the
// data, or a total, an entry count and archived entries from byte 46).
#ifndef ENGINE_STORAGE_REMOTE_STORAGE_COMMAND_BLOCK_H_
#define ENGINE_STORAGE_REMOTE_STORAGE_COMMAND_BLOCK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "engine/network/command_block.h"
#include "engine/storage/kyv_catalog.h"

class FileKYV;
class FileList;
class ValueKYV;
class ValueList;
class ValuePath;

class RemoteStorageCommandBlock : public CommandBlock {
 public:
  enum RequestCode : std::uint8_t {
    kCancelRequest = 2,
    kItemRequest = 3,
    kFileListRequest = 4,
    kValueListRequest = 5,
  };
  enum ReplyCode : std::int32_t {
    kCancelReply = 3,
    kDataReply = 4,
    kFileListReply = 5,
    kValueListReply = 6,
  };
  // The item kinds of a request.
  enum ItemKind : std::uint8_t {
    kRegistryItem = 0,
    kFileItem = 1,
    kIniItem = 2,
    kEnvironmentItem = 3,
  };

  static constexpr std::int32_t kRequestDataOffset = kBlockHeaderSize + 2;
  static constexpr std::int32_t kCancelRequestSize = 170;
  static constexpr std::int32_t kListRequestSlack = 170;
  static constexpr std::int32_t kItemRequestSlack = 682;
  static constexpr std::int32_t kCancelReplySize = 51;
  static constexpr std::int32_t kDataOffset = kBlockHeaderSize + 12;
  static constexpr std::int32_t kDataReplySlack = 51;
  static constexpr std::int32_t kEntriesOffset = kBlockHeaderSize + 14;
  // A list reply leaves at least this many bytes free.
  static constexpr std::int32_t kListReplyReserve = 512;
  // A data block carries the connection's largest block less this many bytes.
  static constexpr std::int32_t kDataBlockReserve = 512;

  // The cancel request.
  RemoteStorageCommandBlock();
  // A received block.
  RemoteStorageCommandBlock(std::uint8_t* buffer, std::int32_t length, bool owner);

  // The request for the data of the entry at `entry` (of a file or value catalog). False in
  // `made` when its record does not fit its block.
  static RemoteStorageCommandBlock MakeItemRequest(const KYVConstIteratorPtr& entry, bool* made);
  static RemoteStorageCommandBlock MakeFileListRequest(const std::string& path);
  // `kind` is the item kind of the path (registry, INI or environment).
  static RemoteStorageCommandBlock MakeValueListRequest(const std::string& path, std::uint8_t kind);
  // A cancel reply; with error -1 and the error flag, the answer to a request not understood.
  static RemoteStorageCommandBlock MakeReply(std::int32_t code, std::uint32_t error);
  static RemoteStorageCommandBlock MakeDataReply(std::uint32_t error,
                                                 const std::uint8_t* data,
                                                 std::int32_t length);
  // A file or value list reply of `block_size` bytes carrying the total and as many entries
  // from the front of `entries` as leave kListReplyReserve bytes free; those written
  // are removed from `entries`.
  static RemoteStorageCommandBlock MakeFileListReply(std::uint32_t error,
                                                     std::uint32_t total,
                                                     std::int32_t block_size,
                                                     std::vector<FileKYV>& entries);
  static RemoteStorageCommandBlock MakeValueListReply(std::uint32_t error,
                                                      std::uint32_t total,
                                                      std::int32_t block_size,
                                                      std::vector<ValueKYV>& entries);

  // A request holds its code and kind; a reply its code and error, a data reply its length
  // word and a list reply its count.
  bool IsValid() const override;
  void Dump(Log* log, const std::string& prefix) const override;

  bool IsRequest() const { return GetKind() == kRequestKind; }
  std::uint8_t GetRequestCode() const;
  std::uint8_t GetItemKind() const;
  // The path of a list request, or the container path of an item request; false when the block
  // does not hold a whole text there.
  bool ReadPath(std::string& path) const;
  // The container path and record of an item request.
  bool ReadFileItem(std::string& container, FileKYV& record) const;
  bool ReadValueItem(std::string& container, ValueKYV& record) const;

  std::int32_t GetReplyCode() const { return static_cast<std::int32_t>(ReadUInt32(32)); }
  std::uint32_t GetError() const { return ReadUInt32(36); }
  std::uint32_t GetDataLength() const { return ReadUInt32(40); }
  // The data of a data reply; false when its length reaches past the block.
  bool GetData(const std::uint8_t** data, std::uint32_t* length) const;
  std::uint32_t GetTotal() const { return ReadUInt32(40); }
  std::uint16_t GetEntryCount() const { return ReadUInt16(44); }
  // The entries of a list reply appended to `entries`; false (with the entries read so far) when
  // the count reaches past the block or an entry cannot be read.
  bool ReadFileEntries(std::vector<FileKYV>& entries) const;
  bool ReadValueEntries(std::vector<ValueKYV>& entries) const;

  // The item kind of a value path: the registry is 0, INI 2 and the environment 3.
  static std::uint8_t ItemKindOf(const ValuePath& path);
  static void RegisterBuilder();

 private:
  RemoteStorageCommandBlock(std::int32_t size, std::int32_t kind);
  void DumpRequest(Log* log, const std::string& prefix) const;
  void DumpReply(Log* log, const std::string& prefix) const;
};

#endif  // ENGINE_STORAGE_REMOTE_STORAGE_COMMAND_BLOCK_H_
