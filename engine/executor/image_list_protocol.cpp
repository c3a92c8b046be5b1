/*
 * One class plays both ends of the exchange. RequestImageList remembers the caller's list and
 * sends the request, WriteObject answers on the serving side from its own executor, and ReadObject
 * fills the remembered list when the reply comes in.
 */
#include "engine/executor/image_list_protocol.h"

#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/kyvfile/quor_file_image_list.h"
#include "engine/network/command_block.h"
#include "engine/network/serial_command_block.h"
#include "platform/win/error.h"

ImageListProtocol::ImageListProtocol(const StatusPtr& status) : SerialProtocol(status) {}

ImageListProtocol::~ImageListProtocol() = default;

std::int32_t ImageListProtocol::GetBlockType() const {
  return kImageListBlock;
}

bool ImageListProtocol::RequestImageList(const NetworkCommand* completion,
                                         QuorFileImageList* list) {
  // Set before sending, because ReadObject has no other way to learn where the reply goes.
  list_ = list;
  SerialCommandBlock request(kImageListBlock, 0, 0);
  return SendRequest(completion, request);
}

bool ImageListProtocol::WriteObject(CommandBlock*, mfc::CArchive& archive, std::uint32_t& error) {
  ExecutorThread* executor = ExecutorThreadManager::GetInstance().GetExecutorThread();
  if (!executor) {
    error = win::ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  return WriteOrRefuse([executor, &archive] { executor->GetFileImageList().Serialize(archive); },
                       error);
}

void ImageListProtocol::ReadObject(CommandBlock*, mfc::CArchive& archive) {
  // With no list remembered, the reply's archive is left unread.
  if (list_)
    ReadOrFlag([this, &archive] { list_->Serialize(archive); });
}

void ImageListProtocol::OnError(CommandBlock*, std::uint32_t error) {
  GetStatus()->SetErrorCode(error);
}
