/*
 * Runs both ends of a file transfer. RequestFile remembers the local path and sends the request;
 * on the serving side OnRequest checks the path against the offer and SendFile streams the file as
 * data replies. OnReply passes each of these to ReceiveChunk, which appends until one comes
 * without the more flag. Error replies and local write failures go into the shared status and
 * complete the exchange. The local path and file belong to a single transfer, so the next request
 * must wait until the current one completes.
 */
#include "deploy/remotesetup/protocol/file_transfer_protocol.h"

#include <span>
#include <vector>

#include "deploy/remotesetup/protocol/dynamic_install_information.h"
#include "deploy/remotesetup/protocol/file_transfer_command_block.h"
#include "deploy/remotesetup/protocol/remote_setup_blocks.h"
#include "engine/network/connection.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/file.h"
#include "platform/win/error.h"

FileTransferProtocol::FileTransferProtocol(const StatusPtr& status) : QuorProtocol(status) {}

FileTransferProtocol::~FileTransferProtocol() = default;

std::int32_t FileTransferProtocol::GetBlockType() const {
  return kFileTransferBlock;
}

void FileTransferProtocol::UseConnection(Connection* connection) {
  given_connection_ = connection;
}

bool FileTransferProtocol::AttachConnection() {
  // Without a given connection the base class finds one; a given one counts as attached only if it
  // is connected.
  if (!given_connection_)
    return QuorProtocol::AttachConnection();
  SetConnection(given_connection_);
  return given_connection_->IsConnected();
}

bool FileTransferProtocol::RequestFile(const std::string& remote_path,
                                       const std::string& local_path,
                                       const NetworkCommand* completion) {
  // The path must be in place before the request goes out, because the first data reply opens it.
  // Dropping the old file keeps new chunks out of one left by an earlier transfer.
  local_path_ = local_path;
  local_file_.reset();
  FileTransferCommandBlock request = FileTransferCommandBlock::MakeRequest(remote_path);
  return SendRequest(completion, request);
}

void FileTransferProtocol::OnRequest(CommandBlock* block) {
  auto* request = dynamic_cast<FileTransferCommandBlock*>(block);
  if (!request || request->GetCode() != FileTransferCommandBlock::kRequestFile) {
    OnUnexpectedRequest(block);
    return;
  }
  SendFile(request->GetPath());
}

void FileTransferProtocol::OnUnexpectedRequest(CommandBlock*) {
  SendErrorReply(1);
}

void FileTransferProtocol::SendErrorReply(std::uint32_t error) {
  FileTransferCommandBlock reply = FileTransferCommandBlock::MakeErrorReply(error);
  SendCommandBlock(reply);
}

void FileTransferProtocol::SendFile(const std::string& path) {
  // Only what the installation offers leaves this machine.
  if (!served_ || !served_->IsListed(path)) {
    // This is also the answer while no served files have been set, so nothing is sent by default.
    SendErrorReply(win::ERROR_ACCESS_DENIED);
    return;
  }
  mfc::CFile file;
  mfc::CFileException error;
  // Other writers are shut out while the file is open, so its contents do not change between
  // chunks.
  if (!file.Open(path, mfc::CFile::modeRead | mfc::CFile::typeBinary | mfc::CFile::shareDenyWrite,
                 &error)) {
    SendErrorReply(static_cast<std::uint32_t>(error.m_lOsError));
    return;
  }
  try {
    const auto total = static_cast<std::uint32_t>(file.GetLength());
    std::vector<std::uint8_t> chunk(FileTransferCommandBlock::kChunkSize);
    while (!IsCancelled()) {
      const win::UINT count = file.Read(chunk.data(), FileTransferCommandBlock::kChunkSize);
      // A full read means that more may follow. A file of 5000 bytes goes out as 2048, 2048 and
      // 904; one of 4096 as two full chunks and an empty last one, whose clear more flag tells the
      // receiver to finish.
      const bool more = count == FileTransferCommandBlock::kChunkSize;
      FileTransferCommandBlock reply = FileTransferCommandBlock::MakeDataReply(
          total, std::span<const std::uint8_t>(chunk.data(), count), more);
      if (!SendCommandBlock(reply) || !more)
        break;
    }
  } catch (const mfc::CFileException&) {
    // A read failure ends the transfer; the requesting side never gets its last chunk.
  }
  // Abort, unlike Close, does not throw, and a file opened for reading has nothing to flush.
  file.Abort();
}

void FileTransferProtocol::OnReply(CommandBlock* block) {
  auto* reply = dynamic_cast<FileTransferCommandBlock*>(block);
  if (!reply) {
    OnErrorReply(block);
    return;
  }
  if (reply->GetCode() != FileTransferCommandBlock::kDataReply) {
    OnErrorReply(block);
    return;
  }
  ReceiveChunk(*reply);
}

void FileTransferProtocol::ReceiveChunk(const FileTransferCommandBlock& reply) {
  try {
    // Opening waits for the first data reply, so a refused request creates no local file. An empty
    // file is still created, through its single empty chunk.
    if (!local_file_) {
      local_file_ = std::make_unique<mfc::CFile>(
          local_path_, mfc::CFile::modeCreate | mfc::CFile::modeWrite | mfc::CFile::typeBinary);
    }
    local_file_->Write(reply.GetChunk(), reply.GetChunkLength());
  } catch (const mfc::CFileException& error) {
    local_file_.reset();
    // The error is stored before Complete, so it is in the status when the exchange ends.
    GetStatus()->SetErrorCode(static_cast<std::uint32_t>(error.m_lOsError));
    Cancel();
    Complete();
    return;
  }
  if (reply.HasMoreFlag())
    return;
  // The file is closed before Complete, so it is no longer held open when the exchange ends.
  local_file_->Close();
  local_file_.reset();
  Complete();
}

void FileTransferProtocol::OnErrorReply(CommandBlock* block) {
  auto* reply = dynamic_cast<FileTransferCommandBlock*>(block);
  // A block of another class, or an error reply carrying 0, must still show as a failure, so
  // ERROR_INVALID_DATA takes the place of the missing error.
  GetStatus()->SetErrorCode(reply && reply->GetError() != 0 ? reply->GetError()
                                                            : win::ERROR_INVALID_DATA);
  local_file_.reset();
  Complete();
}
