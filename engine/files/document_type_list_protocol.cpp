/*
 * Carries a document-type list from one engine to another. The asking side keeps the target list
 * and sends a request block; the serving side archives its executor's list, and the asking side
 * reads that archive into the list it kept. The same Serialize call does both the writing and the
 * reading.
 */
#include "engine/files/document_type_list_protocol.h"

#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/files/file_tree_manager.h"
#include "engine/network/command_block.h"
#include "engine/network/serial_command_block.h"
#include "platform/win/error.h"

DocumentTypeListProtocol::DocumentTypeListProtocol(const StatusPtr& status)
    : SerialProtocol(status) {}

DocumentTypeListProtocol::~DocumentTypeListProtocol() = default;

std::int32_t DocumentTypeListProtocol::GetBlockType() const {
  return kDocumentTypeListBlock;
}

bool DocumentTypeListProtocol::Request(const NetworkCommand& completion,
                                       const DocumentTypeListPtr& list) {
  // Kept before the request goes out, since ReadObject has no other way to know the target.
  list_ = list;
  SerialCommandBlock request(kDocumentTypeListBlock, 0, 0);
  return SendRequest(&completion, request);
}

bool DocumentTypeListProtocol::WriteObject(CommandBlock*,
                                           mfc::CArchive& archive,
                                           std::uint32_t& error) {
  ExecutorThread* executor = ExecutorThreadManager::GetInstance().GetExecutorThread();
  if (!executor) {
    error = win::ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  return WriteOrRefuse(
      [executor, &archive] {
        const DocumentTypeListPtr& list =
            executor->GetFileTreeManager().GetDocumentTypeList(true, StatusPtr());
        // Only an empty list is filled, so a list that has entries is served without reading the
        // registry again.
        if (list->IsEmpty())
          list->Fill(nullptr, nullptr);
        list->Serialize(archive);
      },
      error);
}

void DocumentTypeListProtocol::ReadObject(CommandBlock*, mfc::CArchive& archive) {
  if (list_)
    ReadOrFlag([this, &archive] { list_->Serialize(archive); });
  list_ = nullptr;
}

void DocumentTypeListProtocol::OnError(CommandBlock*, std::uint32_t error) {
  GetStatus()->SetErrorCode(error);
}
