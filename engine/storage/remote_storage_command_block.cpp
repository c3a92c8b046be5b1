#include "engine/storage/remote_storage_command_block.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "engine/network/command_block_factory.h"
#include "engine/storage/file_kyv.h"
#include "engine/storage/value_kyv.h"
#include "engine/storage/value_path.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"
#include "shared/logs/log.h"
#include "shared/ui/resource_helpers.h"

namespace {

using Block = RemoteStorageCommandBlock;

constexpr std::int32_t kCodeOffset = kBlockHeaderSize;
constexpr std::int32_t kErrorOffset = kBlockHeaderSize + 4;
constexpr std::int32_t kCountOffset = kBlockHeaderSize + 12;
constexpr std::size_t kDumpBytes = 64;
// The item record read from a request gets these flags, type and attributes before its form.
constexpr std::uint32_t kReadRecordFlags = KYV::kPresent;

// What `write` puts into an archive, as bytes.
std::vector<std::uint8_t> Archived(const std::function<void(mfc::CArchive&)>& write) {
  mfc::CMemFile file;
  {
    mfc::CArchive archive(&file, mfc::CArchive::store);
    write(archive);
    archive.Close();
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.GetLength()));
  file.Seek(0, mfc::CFile::begin);
  if (!bytes.empty())
    file.Read(bytes.data(), static_cast<win::UINT>(bytes.size()));
  return bytes;
}

// Runs `read` over the block's bytes from `offset` to its size; false when it reads past them
// or throws.
bool ReadArchived(const CommandBlock& block,
                  std::int32_t offset,
                  const std::function<void(mfc::CArchive&)>& read) {
  const std::int32_t end = std::min(block.GetSize(), block.GetLength());
  if (offset > end)
    return false;
  try {
    mfc::CMemFile file(block.GetBuffer() + offset, static_cast<win::UINT>(end - offset));
    mfc::CArchive archive(&file, mfc::CArchive::load | mfc::CArchive::bNoFlushOnDelete);
    read(archive);
  } catch (const mfc::CException&) {
    return false;
  }
  return true;
}

// The request's code and kind, then `data` from byte 34.
Block MakeRequest(std::int32_t size,
                  std::uint8_t code,
                  std::uint8_t kind,
                  const std::vector<std::uint8_t>& data,
                  bool* made) {
  const bool fits = Block::kRequestDataOffset + static_cast<std::int64_t>(data.size()) <= size;
  if (made)
    *made = fits;
  auto* bytes = new std::uint8_t[static_cast<std::size_t>(size)]();
  Block block(bytes, size, true);
  block.SetType(kRemoteStorageBlock);
  block.SetKind(kRequestKind);
  block.SetSize(size);
  bytes[kCodeOffset] = code;
  bytes[kCodeOffset + 1] = kind;
  if (fits && !data.empty())
    std::memcpy(bytes + Block::kRequestDataOffset, data.data(), data.size());
  return block;
}

template <class Entry>
Block MakeListReply(std::int32_t code,
                    std::uint32_t error,
                    std::uint32_t total,
                    std::int32_t block_size,
                    std::vector<Entry>& entries) {
  auto* bytes = new std::uint8_t[static_cast<std::size_t>(block_size)]();
  Block block(bytes, block_size, true);
  block.SetType(kRemoteStorageBlock);
  block.SetKind(kReplyKind);
  block.SetSize(block_size);
  block.WriteUInt32(kCodeOffset, static_cast<std::uint32_t>(code));
  block.WriteUInt32(kErrorOffset, error);
  block.WriteUInt32(kBlockHeaderSize + 8, total);
  std::int32_t used = Block::kEntriesOffset;
  std::size_t written = 0;
  while (written < entries.size() && written < 0xFFFF) {
    std::vector<std::uint8_t> entry;
    try {
      entry = Archived([&](mfc::CArchive& archive) { entries[written].Serialize(archive); });
    } catch (const mfc::CException&) {
      break;
    }
    if (block_size - used - static_cast<std::int64_t>(entry.size()) < Block::kListReplyReserve)
      break;
    std::memcpy(bytes + used, entry.data(), entry.size());
    used += static_cast<std::int32_t>(entry.size());
    ++written;
  }
  entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(written));
  block.WriteUInt16(kCountOffset, static_cast<std::uint16_t>(written));
  return block;
}

template <class Entry>
bool ReadEntries(const Block& block, std::vector<Entry>& entries, const Entry& blank) {
  const std::uint16_t count = block.GetEntryCount();
  return ReadArchived(block, Block::kEntriesOffset, [&](mfc::CArchive& archive) {
    for (std::uint16_t i = 0; i < count; ++i) {
      Entry entry(blank);
      entry.Serialize(archive);
      entries.push_back(std::move(entry));
    }
  });
}

FileKYV BlankFileRecord() {
  return FileKYV(std::string(), kReadRecordFlags, FileKYV::kFolder, FileKYV::kDirectoryAttribute);
}

ValueKYV BlankValueRecord() {
  return ValueKYV(std::string(), kReadRecordFlags);
}

CommandBlock* BuildRemoteStorageBlock(std::uint8_t* buffer, std::int32_t length) {
  return new Block(buffer, length, true);
}

const char* MoreText(const CommandBlock& block) {
  return block.HasMoreFlag() ? " (more)" : " (end)";
}

}  // namespace

RemoteStorageCommandBlock::RemoteStorageCommandBlock()
    : RemoteStorageCommandBlock(kCancelRequestSize, kRequestKind) {
  GetBuffer()[kCodeOffset] = kCancelRequest;
}

RemoteStorageCommandBlock::RemoteStorageCommandBlock(std::uint8_t* buffer,
                                                     std::int32_t length,
                                                     bool owner)
    : CommandBlock(buffer, length, owner) {}

RemoteStorageCommandBlock::RemoteStorageCommandBlock(std::int32_t size, std::int32_t kind)
    : CommandBlock(size) {
  SetType(kRemoteStorageBlock);
  SetKind(kind);
}

std::uint8_t RemoteStorageCommandBlock::ItemKindOf(const ValuePath& path) {
  const int kind = path.GetKind();
  return kind == ValuePath::kRegistry ? static_cast<std::uint8_t>(kRegistryItem)
                                      : static_cast<std::uint8_t>(kind);
}

void RemoteStorageCommandBlock::RegisterBuilder() {
  CommandBlockFactory::RegisterBuilder(kRemoteStorageBlock, BuildRemoteStorageBlock);
}

Block RemoteStorageCommandBlock::MakeItemRequest(const KYVConstIteratorPtr& entry, bool* made) {
  const std::string container = entry->GetParentPath().GetString();
  const std::int32_t size =
      static_cast<std::int32_t>(entry->GetPath().GetString().size()) + kItemRequestSlack;
  std::vector<std::uint8_t> data;
  std::uint8_t kind;
  try {
    if (entry->GetCatalog()->GetKind() == KYVCatalog::kFileCatalog) {
      kind = kFileItem;
      FileKYV record(entry->Get());
      data = Archived([&](mfc::CArchive& archive) {
        archive << container;
        record.Serialize(archive);
      });
    } else {
      kind = ItemKindOf(ValuePath(container));
      ValueKYV record(entry->Get());
      data = Archived([&](mfc::CArchive& archive) {
        archive << container;
        record.Serialize(archive);
      });
    }
  } catch (const mfc::CException&) {
    if (made)
      *made = false;
    return Block(nullptr, 0, false);
  }
  return MakeRequest(size, kItemRequest, kind, data, made);
}

Block RemoteStorageCommandBlock::MakeFileListRequest(const std::string& path) {
  const auto data = Archived([&](mfc::CArchive& archive) { archive << path; });
  return MakeRequest(static_cast<std::int32_t>(path.size()) + kListRequestSlack, kFileListRequest,
                     kFileItem, data, nullptr);
}

Block RemoteStorageCommandBlock::MakeValueListRequest(const std::string& path, std::uint8_t kind) {
  const auto data = Archived([&](mfc::CArchive& archive) { archive << path; });
  return MakeRequest(static_cast<std::int32_t>(path.size()) + kListRequestSlack, kValueListRequest,
                     kind, data, nullptr);
}

Block RemoteStorageCommandBlock::MakeReply(std::int32_t code, std::uint32_t error) {
  Block block(kCancelReplySize, kReplyKind);
  block.WriteUInt32(kCodeOffset, static_cast<std::uint32_t>(code));
  block.WriteUInt32(kErrorOffset, error);
  return block;
}

Block RemoteStorageCommandBlock::MakeDataReply(std::uint32_t error,
                                               const std::uint8_t* data,
                                               std::int32_t length) {
  length = std::max(length, 0);
  Block block(length + kDataReplySlack, kReplyKind);
  block.WriteUInt32(kCodeOffset, kDataReply);
  block.WriteUInt32(kErrorOffset, error);
  block.WriteUInt32(kBlockHeaderSize + 8, static_cast<std::uint32_t>(length));
  if (length > 0)
    std::memcpy(block.GetBuffer() + kDataOffset, data, static_cast<std::size_t>(length));
  return block;
}

Block RemoteStorageCommandBlock::MakeFileListReply(std::uint32_t error,
                                                   std::uint32_t total,
                                                   std::int32_t block_size,
                                                   std::vector<FileKYV>& entries) {
  return MakeListReply(kFileListReply, error, total, block_size, entries);
}

Block RemoteStorageCommandBlock::MakeValueListReply(std::uint32_t error,
                                                    std::uint32_t total,
                                                    std::int32_t block_size,
                                                    std::vector<ValueKYV>& entries) {
  return MakeListReply(kValueListReply, error, total, block_size, entries);
}

bool RemoteStorageCommandBlock::IsValid() const {
  if (!GetBuffer())
    return false;
  if (GetKind() == kRequestKind)
    return Contains(kCodeOffset, 2);
  if (!Contains(kCodeOffset, 8))
    return false;
  switch (GetReplyCode()) {
    case kDataReply:
      return Contains(kBlockHeaderSize + 8, 4);
    case kFileListReply:
    case kValueListReply:
      return Contains(kBlockHeaderSize + 8, 6);
    default:
      return true;
  }
}

std::uint8_t RemoteStorageCommandBlock::GetRequestCode() const {
  return Contains(kCodeOffset, 1) ? GetBuffer()[kCodeOffset] : 0;
}

std::uint8_t RemoteStorageCommandBlock::GetItemKind() const {
  return Contains(kCodeOffset + 1, 1) ? GetBuffer()[kCodeOffset + 1] : 0;
}

bool RemoteStorageCommandBlock::ReadPath(std::string& path) const {
  return ReadArchived(*this, kRequestDataOffset, [&](mfc::CArchive& archive) { archive >> path; });
}

bool RemoteStorageCommandBlock::ReadFileItem(std::string& container, FileKYV& record) const {
  record = BlankFileRecord();
  return ReadArchived(*this, kRequestDataOffset, [&](mfc::CArchive& archive) {
    archive >> container;
    record.Serialize(archive);
  });
}

bool RemoteStorageCommandBlock::ReadValueItem(std::string& container, ValueKYV& record) const {
  record = BlankValueRecord();
  return ReadArchived(*this, kRequestDataOffset, [&](mfc::CArchive& archive) {
    archive >> container;
    record.Serialize(archive);
  });
}

bool RemoteStorageCommandBlock::GetData(const std::uint8_t** data, std::uint32_t* length) const {
  const std::uint32_t size = GetDataLength();
  if (!Contains(kDataOffset, size) || kDataOffset + static_cast<std::int64_t>(size) > GetSize())
    return false;
  *data = GetBuffer() + kDataOffset;
  *length = size;
  return true;
}

bool RemoteStorageCommandBlock::ReadFileEntries(std::vector<FileKYV>& entries) const {
  return ReadEntries(*this, entries, BlankFileRecord());
}

bool RemoteStorageCommandBlock::ReadValueEntries(std::vector<ValueKYV>& entries) const {
  return ReadEntries(*this, entries, BlankValueRecord());
}

void RemoteStorageCommandBlock::Dump(Log* log, const std::string& prefix) const {
  if (!log)
    return;
  if (IsRequest())
    DumpRequest(log, prefix);
  else
    DumpReply(log, prefix);
}

void RemoteStorageCommandBlock::DumpRequest(Log* log, const std::string& prefix) const {
  std::string text;
  switch (GetRequestCode()) {
    case kCancelRequest:
      text = "cancel request";
      break;
    case kItemRequest: {
      std::string container;
      std::string name;
      if (GetItemKind() == kFileItem) {
        FileKYV record;
        ReadFileItem(container, record);
        name = record.GetName();
      } else {
        ValueKYV record;
        ReadValueItem(container, record);
        name = record.GetName();
      }
      text = std::string(GetItemKind() == kFileItem ? "file/folder request: "
                                                    : "value/key request: ") +
             "\"" + container + "\" \"" + name + "\"";
      break;
    }
    case kFileListRequest:
    case kValueListRequest: {
      std::string path;
      ReadPath(path);
      text = std::string(GetRequestCode() == kFileListRequest ? "file/folder list request: "
                                                              : "value/key list request: ") +
             "\"" + path + "\"";
      break;
    }
    default:
      text = "unknown request";
      break;
  }
  log->Write(prefix + text, 0);
  const std::int32_t end = std::min(GetSize(), GetLength());
  if (end > kRequestDataOffset)
    log->WriteHex(GetBuffer() + kRequestDataOffset,
                  std::min<std::size_t>(kDumpBytes, end - kRequestDataOffset), 3);
}

void RemoteStorageCommandBlock::DumpReply(Log* log, const std::string& prefix) const {
  const std::int32_t end = std::min(GetSize(), GetLength());
  switch (GetReplyCode()) {
    case kCancelReply:
      log->Write(prefix + "cancel reply", 2);
      break;
    case kDataReply: {
      log->Write(prefix + FormatString("block reply: size=%lu, err=%lu%s",
                                       static_cast<unsigned long>(GetDataLength()),
                                       static_cast<unsigned long>(GetError()), MoreText(*this)),
                 2);
      const std::uint8_t* data = nullptr;
      std::uint32_t length = 0;
      if (GetData(&data, &length) && length > 0)
        log->WriteHex(data, std::min<std::size_t>(kDumpBytes, length), 3);
      break;
    }
    case kFileListReply:
    case kValueListReply:
      log->Write(
          prefix + FormatString("%s list reply: sending %u/%u, err=%lu%s",
                                GetReplyCode() == kFileListReply ? "file/folder" : "value/key",
                                static_cast<unsigned>(GetEntryCount()),
                                static_cast<unsigned>(GetTotal()),
                                static_cast<unsigned long>(GetError()), MoreText(*this)),
          2);
      if (end > kEntriesOffset)
        log->WriteHex(GetBuffer() + kEntriesOffset,
                      std::min<std::size_t>(kDumpBytes, end - kEntriesOffset), 3);
      break;
    default:
      log->Write(prefix + "unknown reply", 2);
      break;
  }
}
