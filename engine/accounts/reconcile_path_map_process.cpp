/*
 * Brings a path map up to date in up to two steps, a fetch from the peer and then the map's own
 * Initialize. The constructor's flags switch each step on or off. Both steps report into child
 * statuses of one status, and the result is read from that status at the end.
 */
#include "engine/accounts/reconcile_path_map_process.h"

#include "engine/accounts/path_map_protocol.h"
#include "engine/network/network_command.h"
#include "platform/win/handle_table.h"
#include "platform/win/sync.h"
#include "platform/win/waitable.h"

ReconcilePathMapProcess::ReconcilePathMapProcess(const StatusPtr& status,
                                                 const PathMapPtr& map,
                                                 bool fetch_from_peer,
                                                 bool initialize_map)
    : ExecStatusProcess(2, status),
      map_(map),
      initialize_map_(initialize_map),
      fetch_from_peer_(fetch_from_peer) {}

bool ReconcilePathMapProcess::Initialize() {
  GetStatus()->Reset();
  ExecStatusProcess::Initialize();
  return true;
}

bool ReconcilePathMapProcess::Execute() {
  ExecStatusProcess::Execute();
  const StatusPtr status = GetStatus();
  status->SetStatusText("Reconciling paths");
  status->SetRange(0, 2);
  if (fetch_from_peer_) {
    PathMapProtocol protocol(status->CreateChildStatus(true));
    win::HANDLE done = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
    NetworkCommand waiter(done);
    // The wait has no timeout, so it is entered only when the request was made; the event and the
    // waiter must outlive it.
    if (protocol.RequestPathMap(&waiter, map_))
      win::WaitForSingleObject(done, win::INFINITE);
    win::CloseHandle(done);
  }
  // Counted even when the fetch is skipped, so that the position still reaches 2 of 2.
  status->IncrementStatus();
  if (initialize_map_)
    map_->Initialize(status->CreateChildStatus(true));
  status->IncrementStatus();
  result_ = !status->IsCancelled() && !status->HasError();
  succeeded_ = result_;
  status->SetFinished(true);
  return result_;
}

void ReconcilePathMapProcess::Finish() {
  ExecStatusProcess::Finish();
}
