/*
 * Fills an empty document-type list and reports the outcome through the process status. Execute
 * picks the source from the executor's side, its connection and the storage, and hands the work a
 * child status. The network case goes through Request, which blocks the calling thread until its
 * completion command is signalled.
 */
#include "engine/settings/initialize_document_type_list.h"

#include "engine/executor/executor_thread.h"
#include "engine/files/document_type_list_protocol.h"
#include "engine/network/network_command.h"
#include "engine/storage/storage.h"

namespace {

constexpr int kRunOnCallersThread = 3;
constexpr char kRequestingText[] = "Requesting document types";

}  // namespace

InitializeDocumentTypeList::InitializeDocumentTypeList(const StatusPtr& status,
                                                       ExecutorThread& executor,
                                                       const DocumentTypeListPtr& list)
    : DatabaseAccessProcess(executor.GetStorage(), kRunOnCallersThread, status),
      executor_(executor),
      list_(list) {}

InitializeDocumentTypeList::~InitializeDocumentTypeList() = default;

bool InitializeDocumentTypeList::Execute() {
  const StatusPtr status = GetStatus();
  status->SetRange(0, 1);
  if (list_->IsEmpty()) {
    const StatusPtr child = status->CreateChildStatus(true);
    Storage* storage = GetStorage();
    const bool live = storage && storage->IsLiveMachine();
    // A destination that is neither connected nor on a live machine matches no branch: the list
    // stays empty and that alone is no error.
    if (executor_.GetFlag(ExecutorThread::kDestinationSide)) {
      if (executor_.IsConnected()) {
        status->SetStatusText(kRequestingText);
        Request(child);
      } else if (live) {
        list_->Fill(child.get(), GetClient());
      }
    } else if (!live || !storage->CanEnumerateRegistry()) {
      list_->Fill(child.get(), nullptr);
    }
  }
  const bool succeeded = !status->HasError();
  status->SetFinished(true);
  return succeeded;
}

void InitializeDocumentTypeList::Request(const StatusPtr& status) {
  DocumentTypeListProtocol protocol(status);
  NetworkCommand completion(status.get());
  // Waits only if the request was accepted; protocol and completion are locals, so they must last
  // through the wait.
  if (protocol.Request(completion, list_))
    completion.Wait();
}
