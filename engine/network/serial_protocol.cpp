/*
 * Moves one object per exchange. On the serving side OnRequest has WriteObject serialise it into a
 * memory file, then cuts that file into reply chunks. On the asking side Append collects the
 * chunks in reply_file_, and the one without the more flag makes ReadGathered hand the bytes to
 * ReadObject. ReadGathered, FailExchange and OnErrorReply drop reply_file_ before they call
 * Complete, so the next answer starts with a new file.
 */
#include "engine/network/serial_protocol.h"

#include "engine/network/connection.h"
#include "engine/network/network_log.h"
#include "engine/network/serial_command_block.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"
#include "platform/win/error.h"

namespace {

constexpr win::UINT kFileGrowth = 1024;
constexpr int kArchiveBufferSize = 1024;

}  // namespace

SerialProtocol::SerialProtocol(const StatusPtr& status) : QuorProtocol(status) {}

SerialProtocol::~SerialProtocol() = default;

std::unique_ptr<SerialCommandBlock> SerialProtocol::CreateReplyBlock(CommandBlock*,
                                                                     std::int32_t maximum,
                                                                     std::uint32_t remaining,
                                                                     std::uint32_t total,
                                                                     std::uint32_t error) {
  return std::make_unique<SerialCommandBlock>(GetBlockType(), maximum, remaining, total, error, 0,
                                              0);
}

std::unique_ptr<SerialCommandBlock> SerialProtocol::MakeReplyBlock(CommandBlock* request,
                                                                   std::int32_t maximum,
                                                                   std::uint32_t remaining,
                                                                   std::uint32_t total,
                                                                   std::uint32_t error) {
  auto reply = CreateReplyBlock(request, maximum, remaining, total, error);
  // A subclass may return null; the qualified call then bypasses its override, so the result is
  // never null.
  return reply ? std::move(reply)
               : SerialProtocol::CreateReplyBlock(request, maximum, remaining, total, error);
}

void SerialProtocol::OnRequest(CommandBlock* block) {
  if (!dynamic_cast<SerialCommandBlock*>(block)) {
    OnUnexpectedRequest(block);
    return;
  }
  std::uint32_t error = 0;
  try {
    mfc::CMemFile file(kFileGrowth);
    {
      mfc::CArchive archive(&file, mfc::CArchive::store, kArchiveBufferSize);
      // WriteObject has to leave the error at 0 when it returns true: the value goes into each
      // chunk, and OnReply takes any other value for a refusal.
      if (!WriteObject(block, archive, error)) {
        SendErrorReply(block, error);
        return;
      }
      // The archive may still hold bytes in its own buffer; flushing them makes the file length
      // taken below cover the whole object.
      archive.Flush();
    }
    file.SeekToBegin();
    const std::int32_t maximum = GetConnection()->GetMaximumBlockSize();
    const auto total = static_cast<std::uint32_t>(file.GetLength());
    std::uint32_t remaining = total;
    for (;;) {
      // By the size rule of the block, 2000 bytes without extra data under a maximum of 1000 leave
      // as chunks of 949, 949 and 102 bytes.
      auto chunk = MakeReplyBlock(block, maximum, remaining, total, error);
      const std::uint32_t length = chunk->GetChunkLength();
      file.Read(chunk->GetChunk(), length);
      SendCommandBlock(*chunk);
      // An empty object still sends one chunk, so the asker gets an answer. The test for 0 also
      // ends the loop when the maximum leaves no room for data and the remainder would never
      // shrink.
      if (length == remaining || length == 0)
        break;
      remaining -= length;
    }
  } catch (const mfc::CMemoryException&) {
    SendErrorReply(block, win::ERROR_NOT_ENOUGH_MEMORY);
  }
}

bool SerialProtocol::WriteOrRefuse(const std::function<void()>& write, std::uint32_t& error) {
  try {
    write();
  } catch (const mfc::CArchiveException&) {
    error = win::ERROR_NOT_ENOUGH_MEMORY;
    return false;
  } catch (const mfc::CMemoryException&) {
    error = win::ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  return true;
}

// An archive exception stops here and does not reach ReadGathered, so the exchange completes
// without OnError and only the status shows the failure.
void SerialProtocol::ReadOrFlag(const std::function<void()>& read) {
  try {
    read();
  } catch (const mfc::CArchiveException&) {
    GetStatus()->SetErrorCode(win::ERROR_INVALID_PARAMETER);
  }
}

void SerialProtocol::SendErrorReply(CommandBlock* request, std::uint32_t error) {
  Connection* connection = GetConnection();
  if (!connection)
    return;
  auto reply = MakeReplyBlock(request, connection->GetMaximumBlockSize(), 0, 0, error);
  SendCommandBlock(*reply);
}

void SerialProtocol::OnUnexpectedRequest(CommandBlock* block) {
  SendErrorReply(block, static_cast<std::uint32_t>(-1));
}

void SerialProtocol::OnReply(CommandBlock* block) {
  auto* chunk = dynamic_cast<SerialCommandBlock*>(block);
  if (!chunk || chunk->GetErrorCode() != 0) {
    OnErrorReply(block);
    return;
  }
  try {
    if (!Append(*chunk)) {
      FailExchange(block, win::ERROR_INVALID_DATA);
      return;
    }
  } catch (const mfc::CMemoryException&) {
    FailExchange(block, win::ERROR_NOT_ENOUGH_MEMORY);
    return;
  }
  if (!chunk->HasMoreFlag())
    ReadGathered(block);
}

// Takes in one chunk; false when it does not fit the length the answer announced.
bool SerialProtocol::Append(const SerialCommandBlock& chunk) {
  const std::uint32_t total = chunk.GetTotalLength();
  // The first chunk fixes the announced length and later ones must repeat it, so checking the
  // limit once is enough.
  if (!reply_file_) {
    if (total > kMaximumObjectLength)
      return false;
    reply_file_ = std::make_unique<mfc::CMemFile>(kFileGrowth);
    announced_length_ = total;
  }
  // With 2000 announced, chunks of 949, 949 and 102 bytes bring this to 949, 1898 and 2000. A sum
  // past 2000, or a last chunk that ends short of it, is refused before anything is written.
  const std::uint64_t gathered = reply_file_->GetLength() + chunk.GetChunkLength();
  if (total != announced_length_ || gathered > announced_length_ ||
      (!chunk.HasMoreFlag() && gathered != announced_length_))
    return false;
  reply_file_->Write(chunk.GetChunk(), chunk.GetChunkLength());
  GetStatus()->SetRange(0, static_cast<std::int32_t>(announced_length_));
  GetStatus()->SetPosition(static_cast<std::int32_t>(gathered));
  return true;
}

void SerialProtocol::ReadGathered(CommandBlock* block) {
  reply_file_->SeekToBegin();
  try {
    // Declared inside the try block so that it is gone before either path below destroys the file
    // it reads from.
    mfc::CArchive archive(reply_file_.get(), mfc::CArchive::load, kArchiveBufferSize);
    ReadObject(block, archive);
  } catch (const mfc::CException& e) {
    NetworkLog(0, "%sOnReply - the object could not be read: %s", GetLogPrefix().c_str(), e.what());
    FailExchange(block, win::ERROR_INVALID_DATA);
    return;
  }
  reply_file_.reset();
  Complete();
}

void SerialProtocol::FailExchange(CommandBlock* block, std::uint32_t error) {
  NetworkLog(0, "%sOnReply - reply refused, error %lu", GetLogPrefix().c_str(),
             static_cast<unsigned long>(error));
  reply_file_.reset();
  GetStatus()->SetErrorCode(error);
  OnError(block, error);
  Complete();
}

// While asking, passes over an error chunk that has the more flag and ends the exchange at the one
// without it. A block of another class completes the exchange without OnError.
void SerialProtocol::OnErrorReply(CommandBlock* block) {
  if (IsServing() || block->HasMoreFlag())
    return;
  if (auto* reply = dynamic_cast<SerialCommandBlock*>(block))
    OnError(block, reply->GetErrorCode());
  reply_file_.reset();
  Complete();
}
