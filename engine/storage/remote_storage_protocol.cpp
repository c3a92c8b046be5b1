#include "engine/storage/remote_storage_protocol.h"

#include <chrono>
#include <type_traits>

#include "engine/files/file_record.h"
#include "engine/network/connection.h"
#include "engine/network/network_log.h"
#include "engine/storage/engine_strings.h"
#include "engine/storage/entry_names.h"
#include "engine/storage/file_list.h"
#include "engine/storage/key_record.h"
#include "engine/storage/local_file_list.h"
#include "engine/storage/local_value_list.h"
#include "engine/storage/remote_storage_command_block.h"
#include "engine/storage/storage.h"
#include "engine/storage/value_list.h"
#include "engine/storage/value_record.h"
#include "platform/win/error.h"
#include "platform/win/find_file.h"
#include "platform/win/registry.h"
#include "shared/paths/environment_path.h"
#include "shared/paths/environment_value.h"
#include "shared/paths/ini_path.h"
#include "shared/paths/ini_section.h"
#include "shared/paths/ini_value.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"

namespace {

using Block = RemoteStorageCommandBlock;

constexpr win::UINT kReceivingString = 9535;
// How often a request waiting for the one being answered looks at the status.
constexpr int kInterruptPoll = 5;
constexpr win::DWORD kInterrupted = static_cast<win::DWORD>(-1);
constexpr win::DWORD kCannotFitEntry = 29;
constexpr win::DWORD kGeneralFailure = 31;
constexpr std::uint32_t kValueFlagOfRecord = KYV::kValue;

}  // namespace

RemoteStorageProtocol::RemoteStorageProtocol(Storage* storage, const StatusPtr& status)
    : QuorProtocol(status), storage_(storage), completion_(completion_event_.Get()) {
  RemoteStorageCommandBlock::RegisterBuilder();
}

RemoteStorageProtocol::~RemoteStorageProtocol() {
  // A "connection closed" still being delivered uses the members.
  LeaveConnection();
}

std::int32_t RemoteStorageProtocol::GetBlockType() const {
  return kRemoteStorageBlock;
}

bool RemoteStorageProtocol::IsAsynchronousRequest(const CommandBlock&) {
  return true;
}

bool RemoteStorageProtocol::Send(RemoteStorageCommandBlock& request) {
  {
    std::lock_guard lock(chunk_mutex_);
    completed_ = false;
    all_arrived_ = false;
    chunks_.clear();
    bytes_ahead_ = 0;
    error_ = 0;
  }
  self_ = shared_from_this();
  if (SendRequest(&completion_, request))
    return true;
  {
    std::lock_guard lock(chunk_mutex_);
    transferring_ = false;
    completed_ = true;
  }
  file_list_ = nullptr;
  value_list_ = nullptr;
  self_.reset();
  return false;
}

bool RemoteStorageProtocol::RequestFileList(FileList& list) {
  file_list_ = &list;
  received_ = 0;
  refused_names_.clear();
  Block request = Block::MakeFileListRequest(list.GetPath().GetString());
  return Send(request);
}

bool RemoteStorageProtocol::RequestValueList(ValueList& list) {
  value_list_ = &list;
  received_ = 0;
  Block request =
      Block::MakeValueListRequest(list.GetPath().GetString(), Block::ItemKindOf(list.GetPath()));
  return Send(request);
}

bool RemoteStorageProtocol::RequestItem(const KYVConstIteratorPtr& entry) {
  if (!entry || !entry->IsValid()) {
    Block cancel;
    return Send(cancel);
  }
  bool made = false;
  Block request = Block::MakeItemRequest(entry, &made);
  if (!made)
    return false;
  {
    std::lock_guard lock(chunk_mutex_);
    transferring_ = true;
  }
  return Send(request);
}

void RemoteStorageProtocol::WaitForCompletion() {
  std::unique_lock lock(chunk_mutex_);
  chunk_changed_.wait(lock, [this] { return completed_; });
}

bool RemoteStorageProtocol::WaitForChunk(std::vector<std::uint8_t>& chunk, win::DWORD& error) {
  std::unique_lock lock(chunk_mutex_);
  chunk_changed_.wait(lock, [this] { return !chunks_.empty() || completed_ || IsCancelled(); });
  if (chunks_.empty()) {
    error = error_ ? error_ : GetStatus()->GetErrorCode();
    return false;
  }
  Chunk& front = chunks_.front();
  error = front.error;
  bytes_ahead_ -= front.data.size();
  chunk.swap(front.data);
  chunks_.pop_front();
  // The network thread may be waiting for room.
  chunk_changed_.notify_all();
  return true;
}

bool RemoteStorageProtocol::HasAllArrived() const {
  std::lock_guard lock(chunk_mutex_);
  return all_arrived_ || completed_;
}

void RemoteStorageProtocol::Cancel() {
  QuorProtocol::Cancel();
  std::lock_guard lock(chunk_mutex_);
  transferring_ = false;
  chunk_changed_.notify_all();
}

void RemoteStorageProtocol::Complete() {
  if (IsServing()) {
    QuorProtocol::Complete();
    return;
  }
  // The last owner may be the exchange itself: keep the object until this call returns.
  std::shared_ptr<RemoteStorageProtocol> keep = std::move(self_);
  QuorProtocol::Complete();
  {
    std::lock_guard lock(chunk_mutex_);
    transferring_ = false;
    completed_ = true;
    chunk_changed_.notify_all();
  }
  file_list_ = nullptr;
  value_list_ = nullptr;
}

void RemoteStorageProtocol::Refuse(win::DWORD error) {
  NetworkLog(0, "%smalformed reply refused", GetLogPrefix().c_str());
  GetStatus()->SetErrorCode(error);
  {
    std::lock_guard lock(chunk_mutex_);
    error_ = error;
  }
  Complete();
}

void RemoteStorageProtocol::OnReply(CommandBlock* block) {
  std::shared_ptr<RemoteStorageProtocol> keep = self_;
  Block reply(block->GetBuffer(), block->GetLength(), false);
  switch (reply.GetReplyCode()) {
    case Block::kCancelReply: {
      std::lock_guard lock(chunk_mutex_);
      chunks_.clear();
      bytes_ahead_ = 0;
    }
      Complete();
      break;
    case Block::kDataReply:
      OnDataReply(reply);
      break;
    case Block::kFileListReply:
    case Block::kValueListReply:
      OnListReply(reply);
      break;
    default:
      OnErrorReply(block);
      break;
  }
}

void RemoteStorageProtocol::OnDataReply(const RemoteStorageCommandBlock& reply) {
  const std::uint8_t* data = nullptr;
  std::uint32_t length = 0;
  if (!reply.GetData(&data, &length)) {
    Refuse(win::ERROR_INVALID_DATA);
    return;
  }
  std::unique_lock lock(chunk_mutex_);
  error_ = reply.GetError();
  const bool more = reply.HasMoreFlag() && length > 0;
  if (!transferring_ && more)
    return;
  if (length > 0) {
    chunks_.push_back(Chunk{std::vector<std::uint8_t>(data, data + length), error_});
    bytes_ahead_ += length;
  }
  all_arrived_ = !more;
  if (more) {
    chunk_changed_.notify_all();
    // The stream waits for a reader that has fallen far behind.
    chunk_changed_.wait(lock, [this] { return bytes_ahead_ < kMostBytesAhead || !transferring_; });
    return;
  }
  lock.unlock();
  Complete();
}

void RemoteStorageProtocol::OnListReply(const RemoteStorageCommandBlock& reply) {
  if (reply.GetError() != 0) {
    GetStatus()->SetErrorCode(reply.GetError());
  } else {
    const bool files = reply.GetReplyCode() == Block::kFileListReply;
    bool read = false;
    bool safe = true;
    std::size_t count = 0;
    if (files && file_list_) {
      std::vector<FileKYV> entries;
      read = reply.ReadFileEntries(entries);
      // An entry whose name cannot become a path here is left out and its name kept, so that
      // the rest of the folder is still taken.
      const bool top = file_list_->GetPath().GetString().empty();
      if (read) {
        count = entries.size();
        for (FileKYV& entry : entries) {
          if (IsSafeFileEntryName(entry.GetName(), top))
            file_list_->GetEntries().push_back(std::move(entry));
          else
            refused_names_.push_back(entry.GetName());
        }
      }
    } else if (!files && value_list_) {
      std::vector<ValueKYV> entries;
      read = reply.ReadValueEntries(entries);
      for (const ValueKYV& entry : entries)
        safe = safe && IsSafeValueEntryName(entry.GetName(), entry.HasFlags(kValueFlagOfRecord));
      if (read && safe) {
        count = entries.size();
        for (ValueKYV& entry : entries)
          value_list_->GetEntries().push_back(std::move(entry));
      }
    }
    if (!read || !safe) {
      Refuse(win::ERROR_INVALID_DATA);
      return;
    }
    received_ += static_cast<std::uint32_t>(count);
    const StatusPtr status = GetStatus();
    if (static_cast<std::int32_t>(reply.GetTotal()) != status->GetMaxRange()) {
      status->SetRange(0, static_cast<std::int32_t>(reply.GetTotal()));
      status->SetPosition(0);
    }
    const std::string path =
        files ? file_list_->GetPath().GetString() : value_list_->GetPath().GetString();
    status->SetPositionAndText(static_cast<std::int32_t>(received_),
                               LoadEngineString(kReceivingString) + path);
  }
  if (!reply.HasMoreFlag())
    Complete();
}

void RemoteStorageProtocol::OnErrorReply(CommandBlock* block) {
  if (IsServing() || block->HasMoreFlag())
    return;
  if (block->HasErrorFlag()) {
    Block reply(block->GetBuffer(), block->GetLength(), false);
    GetStatus()->SetErrorCode(reply.GetError() ? reply.GetError() : kGeneralFailure);
  }
  Complete();
}

void RemoteStorageProtocol::OnUnexpectedRequest(CommandBlock* block) {
  SetReplyAddress(block->GetAddress());
  Block reply = Block::MakeReply(Block::kCancelReply, kInterrupted);
  reply.SetErrorFlag(true);
  SendCommandBlock(reply);
}

void RemoteStorageProtocol::WaitForLastRequest() {
  const StatusPtr status = GetStatus();
  if (status->IsFinished())
    return;
  if (!answer_sent_) {
    NetworkLog(2, "%sinterrupting last request", GetLogPrefix().c_str());
    status->SetCancelled(true);
  }
  // The answer's own end wakes this wait; the status is looked at again meanwhile, as whoever
  // finishes it may not be an answer of this protocol.
  std::unique_lock lock(served_mutex_);
  while (!status->IsFinished())
    served_.wait_for(lock, std::chrono::milliseconds(kInterruptPoll));
}

void RemoteStorageProtocol::OnRequest(CommandBlock* block) {
  const StatusPtr status = GetStatus();
  WaitForLastRequest();
  std::lock_guard serve(serve_mutex_);
  answer_sent_ = false;
  status->Reset();
  SetReplyAddress(block->GetAddress());
  Block request(block->GetBuffer(), block->GetLength(), false);
  switch (request.GetRequestCode()) {
    case Block::kCancelRequest: {
      Block reply = Block::MakeReply(Block::kCancelReply, 0);
      answer_sent_ = true;
      SendCommandBlock(reply);
      break;
    }
    case Block::kFileListRequest:
      ServeList<LocalFileList, FilePath>(request);
      break;
    case Block::kValueListRequest:
      ServeList<LocalValueList, ValuePath>(request);
      break;
    case Block::kItemRequest:
      if (storage_)
        ServeItem(request);
      else
        OnUnexpectedRequest(block);
      break;
    default:
      OnUnexpectedRequest(block);
      break;
  }
  answer_sent_ = true;
  {
    std::lock_guard lock(served_mutex_);
    Complete();
  }
  served_.notify_all();
}

template <class List, class PathT>
void RemoteStorageProtocol::ServeList(const RemoteStorageCommandBlock& request) {
  std::string path;
  List list;
  ListStatus listing(GetStatus());
  if (!request.ReadPath(path))
    GetStatus()->SetErrorCode(win::ERROR_INVALID_DATA);
  else if (!list.Load(listing, PathT(path)) && listing.HasError())
    GetStatus()->SetErrorCode(listing.GetErrorCode());
  SendList(list.GetEntries());
}

template <class Entry>
bool RemoteStorageProtocol::SendList(std::vector<Entry>& entries) {
  const StatusPtr status = GetStatus();
  const auto total = static_cast<std::uint32_t>(entries.size());
  const std::int32_t block_size = GetConnection() ? GetConnection()->GetMaximumBlockSize() : 0;
  while (true) {
    if (status->IsCancelled())
      status->SetErrorCode(kInterrupted);
    const std::size_t before = entries.size();
    Block reply = [&] {
      if constexpr (std::is_same_v<Entry, FileKYV>)
        return Block::MakeFileListReply(status->GetErrorCode(), total, block_size, entries);
      else
        return Block::MakeValueListReply(status->GetErrorCode(), total, block_size, entries);
    }();
    if (!entries.empty() && entries.size() == before)
      status->SetErrorCode(kCannotFitEntry);
    const bool more = !entries.empty() && !status->HasError();
    reply.SetMoreFlag(more);
    if (!more)
      answer_sent_ = true;
    if (!SendCommandBlock(reply))
      return false;
    if (!more)
      return true;
  }
}

void RemoteStorageProtocol::ServeItem(const RemoteStorageCommandBlock& request) {
  finishing_ = false;
  serving_item_ = true;
  const StatusPtr status = GetStatus();
  if (!StoreItem(request) && !status->IsCancelled()) {
    if (!status->HasError())
      status->SetErrorCode(win::ERROR_FILE_NOT_FOUND);
    const std::uint8_t zero = 0;
    storage_->Write(&zero, 1);
  }
  finishing_ = true;
  storage_->Flush();
  serving_item_ = false;
}

bool RemoteStorageProtocol::StoreItem(const RemoteStorageCommandBlock& request) {
  Status& status = *GetStatus();
  if (request.GetItemKind() == Block::kFileItem) {
    std::string container;
    FileKYV record;
    if (!request.ReadFileItem(container, record)) {
      status.SetErrorCode(win::ERROR_INVALID_DATA);
      return false;
    }
    const FilePath path(FilePath(container), record.GetName());
    win::WIN32_FIND_DATA find_data{};
    win::HANDLE find = win::FindFirstFile(path.GetString().c_str(), &find_data);
    if (find == win::INVALID_HANDLE_VALUE) {
      status.SetErrorCode(win::GetLastError());
      return false;
    }
    win::FindClose(find);
    auto* file_record = static_cast<FileRecord*>(storage_->GetFileRecord());
    return file_record && file_record->Store(status, path, FileKYV(find_data));
  }
  std::string container;
  ValueKYV record;
  if (!request.ReadValueItem(container, record)) {
    status.SetErrorCode(win::ERROR_INVALID_DATA);
    return false;
  }
  ValueRecord* value_record = storage_->GetValueRecord();
  const bool mapped = record.HasFlags(ValueKYV::kMapped);
  const std::string delimiters = record.GetDelimiters();
  switch (request.GetItemKind()) {
    case Block::kRegistryItem: {
      if (!record.HasFlags(kValueFlagOfRecord)) {
        RegistryKey key(Path(container, record.GetName()).GetString());
        KeyRecord* key_record = storage_->GetKeyRecord();
        if (!key.Open(win::KEY_READ)) {
          status.SetErrorCode(static_cast<win::DWORD>(key.GetLastError()));
          return false;
        }
        return key_record && key_record->Store(status, key);
      }
      RegistryKey key(container);
      if (!key.Open(win::KEY_READ)) {
        status.SetErrorCode(static_cast<win::DWORD>(key.GetLastError()));
        return false;
      }
      RegistryKey::ValueIterator found = key.FindValue(record.GetName());
      if (!found.IsValid()) {
        status.SetErrorCode(key.GetLastError() ? static_cast<win::DWORD>(key.GetLastError())
                                               : win::ERROR_FILE_NOT_FOUND);
        return false;
      }
      return value_record && value_record->StoreRegistryValue(status, *found, mapped, delimiters);
    }
    case Block::kIniItem: {
      if (!record.HasFlags(kValueFlagOfRecord))
        return false;
      IniValue value(IniSection(IniPath(container)), record.GetName());
      if (!value.Exists()) {
        status.SetErrorCode(win::ERROR_FILE_NOT_FOUND);
        return false;
      }
      return value_record && value_record->StoreIniValue(status, value, mapped, delimiters);
    }
    case Block::kEnvironmentItem: {
      if (!record.HasFlags(kValueFlagOfRecord))
        return false;
      EnvironmentValue value(EnvironmentPath(container, record.GetName()));
      if (!value.Exists()) {
        status.SetErrorCode(win::ERROR_ENVVAR_NOT_FOUND);
        return false;
      }
      return value_record && value_record->StoreEnvironmentValue(status, value, mapped, delimiters);
    }
    default:
      status.SetErrorCode(win::ERROR_INVALID_PARAMETER);
      return false;
  }
}

bool RemoteStorageProtocol::SendDataBlock(win::DWORD error,
                                          const std::uint8_t* data,
                                          std::int32_t length) {
  Block reply = Block::MakeDataReply(error, data, length);
  const bool more = !finishing_;
  reply.SetMoreFlag(more);
  // A request that arrives once the last block is on its way has nothing left to interrupt.
  if (!more)
    answer_sent_ = true;
  return SendCommandBlock(reply) && more;
}
