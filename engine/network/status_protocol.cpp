/*
 * Lets one engine follow work that runs in another. Two statuses are in play: watched_ describes
 * the work, GetStatus() the exchange about it. The serving side answers in OnRequest, once or
 * repeatedly until the work ends; the asking side copies each valid reply into watched_ and
 * completes at the one without the more flag.
 */
#include "engine/network/status_protocol.h"

#include "engine/network/network_log.h"
#include "engine/network/status_command_block.h"
#include "platform/win/thread.h"

namespace {

// A snapshot of the work goes to the asker this often while it runs.
constexpr win::DWORD kReplyInterval = 250;
// How often the watched status is looked at: the last reply leaves soon after the work ends.
constexpr win::DWORD kFinishPoll = 10;

}  // namespace

StatusProtocol::StatusProtocol(const StatusPtr& watched)
    : watched_(watched ? watched : StatusPtr(new Status(0, 100))) {
  watched_->SetFinished(false);
}

StatusProtocol::~StatusProtocol() {
  // Request threads use watched_ and virtual methods, so they must end before this object goes. A
  // subclass whose overrides they call has to stop them in its own destructor, because its part is
  // already gone here.
  StopServing();
}

void StatusProtocol::Cancel() {
  watched_->SetCancelled(true);
  if (watched_->IsFinished())
    QuorProtocol::Complete();
  QuorProtocol::Cancel();
  // The exchange counts as finished once its last reply is sent, while its thread still runs.
  WaitForRequestThreads();
}

void StatusProtocol::StopServing() {
  if (!IsServing())
    return;
  // Both flags go up before the wait: the first asks the work to stop, the second ends
  // WaitUntilFinished even if the work never finishes.
  watched_->SetCancelled(true);
  GetStatus()->SetCancelled(true);
  WaitForRequestThreads();
}

// OnRequest may block until the work ends, and a later request has to get in meanwhile to
// interrupt it.
bool StatusProtocol::IsAsynchronousRequest(const CommandBlock&) {
  return true;
}

void StatusProtocol::OnReply(CommandBlock* block) {
  StatusCommandBlock reply(block->GetBuffer(), block->GetLength(), false);
  const std::int32_t code = reply.GetCode();
  if (reply.IsValid() &&
      (code == StatusCommandBlock::kCurrentStatus || code == StatusCommandBlock::kEntireStatus)) {
    ApplyReply(reply);
    return;
  }
  OnErrorReply(block);
  QuorProtocol::Complete();
}

void StatusProtocol::OnErrorReply(CommandBlock*) {
  StatusProtocol::Cancel();
}

void StatusProtocol::OnUnexpectedRequest(CommandBlock*) {}

void StatusProtocol::OnRequest(CommandBlock* block) {
  StatusCommandBlock request(block->GetBuffer(), block->GetLength(), false);
  if (!request.IsValid())
    return;
  const StatusPtr exchange = GetStatus();
  if (!exchange->IsFinished()) {
    NetworkLog(2, "%sinterrupting last request", GetLogPrefix().c_str());
    exchange->SetCancelled(true);
    watched_->SetCancelled(true);
    // The interrupted request still uses this same status, so Reset has to wait until that request
    // has ended.
    while (!exchange->IsFinished())
      win::Sleep(kFinishPoll);
  }
  exchange->Reset();
  SetReplyAddress(request.GetAddress());
  // This also clears the cancel raised above to interrupt the earlier request, unless the new one
  // asks for a cancel itself.
  watched_->SetCancelled(request.IsRequestCancelled());
  switch (request.GetCode()) {
    case StatusCommandBlock::kCurrentStatus:
      OnStatusRequested(request);
      break;
    case StatusCommandBlock::kEntireStatus:
      WaitUntilFinished(request);
      break;
    default:
      OnUnexpectedRequest(&request);
      break;
  }
  QuorProtocol::Complete();
}

bool StatusProtocol::SendStatusRequest(const NetworkCommand* completion,
                                       StatusCommandBlock& request) {
  if (!Subscribe(completion))
    return false;
  // Cleared before sending; done afterwards, it could wipe out the finished mark of a fast reply.
  watched_->SetFinished(false);
  return SendCommandBlock(request);
}

bool StatusProtocol::RequestStatus(const NetworkCommand* completion, bool entire) {
  // The request carries the local cancel flag, which OnRequest on the other side copies into its
  // own watched status.
  StatusCommandBlock request(
      GetBlockType(),
      entire ? StatusCommandBlock::kEntireStatus : StatusCommandBlock::kCurrentStatus,
      watched_->IsCancelled(), 0);
  return SendStatusRequest(completion, request);
}

void StatusProtocol::OnStatusRequested(StatusCommandBlock&) {
  SendStatusReply(false);
}

void StatusProtocol::WaitUntilFinished(StatusCommandBlock&) {
  // A cancelled exchange stops waiting too: the work behind a status may never finish, and the
  // next request or the end of the connection waits for this one.
  const auto ended = [this] { return watched_->IsFinished() || GetStatus()->IsCancelled(); };
  // CallBack sends a snapshot at once, then up to 25 sleeps of 10 ms fill the 250 ms until the
  // next. Work that has already finished gets only the reply after the loop.
  for (;;) {
    CallBack(0);
    if (ended())
      break;
    for (win::DWORD waited = 0; waited < kReplyInterval && !ended(); waited += kFinishPoll)
      win::Sleep(kFinishPoll);
  }
  SendStatusReply(true);
}

void StatusProtocol::ApplyReply(StatusCommandBlock& reply) {
  reply.ApplyTo(watched_);
  if (!reply.HasMoreFlag())
    QuorProtocol::Complete();
}

void StatusProtocol::CallBack(win::LONG_PTR) {
  if (!watched_->IsFinished() && !GetStatus()->IsCancelled())
    SendStatusReply(true);
}

bool StatusProtocol::SendStatusReply(bool entire) {
  const StatusPtr snapshot = watched_->DetachStatus(true);
  StatusCommandBlock reply(
      GetBlockType(),
      entire ? StatusCommandBlock::kEntireStatus : StatusCommandBlock::kCurrentStatus, *snapshot,
      0);
  return SendCommandBlock(reply);
}
