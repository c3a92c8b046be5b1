#include "shared/process/process_runner.h"

#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/message.h"
#include "platform/win/sync.h"
#include "platform/win/thread.h"
#include "platform/win/waitable.h"
#include "shared/process/message_pump.h"

namespace {

bool IsSignaled(win::HANDLE event) {
  return win::WaitForSingleObject(event, 0) == win::WAIT_OBJECT_0;
}

}  // namespace

bool QueEntry::Run() {
  if (!process_)
    return false;
  const bool result = process_->Execute();
  process_->Finish();
  process_.reset();
  return result;
}

TQueueController::TQueueController()
    : work_(win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr)),
      idle_(win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr)),
      stop_(win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr)) {}

TQueueController::~TQueueController() {
  Stop();
  Clear();
  win::CloseHandle(work_);
  win::CloseHandle(idle_);
  win::CloseHandle(stop_);
}

void TQueueController::Start() {
  {
    AutoExclusiveAccess guard(lock_);
    if (IsEmpty()) {
      win::SetEvent(idle_);
      win::ResetEvent(work_);
    } else {
      win::SetEvent(work_);
      win::ResetEvent(idle_);
    }
  }
  win::ResetEvent(stop_);
  queue_process_ = std::make_unique<QueueCtrlProcess>(*this);
  if (queue_process_->Initialize())
    queue_thread_running_ = queue_process_->StartThread(win::THREAD_PRIORITY_NORMAL);
}

void TQueueController::Stop() {
  if (!queue_process_)
    return;
  win::SetEvent(stop_);
  queue_process_->Finish();
  queue_process_.reset();
  queue_thread_running_ = false;
  win::SetEvent(idle_);
}

bool TQueueController::IsStopped() const {
  return IsSignaled(stop_);
}

bool TQueueController::Enqueue(std::unique_ptr<QueEntry>& entry) {
  if (!entry || !queue_thread_running_)
    return false;
  AutoExclusiveAccess guard(lock_);
  if (!Push(std::move(entry)))
    return false;
  win::SetEvent(work_);
  return win::ResetEvent(idle_) != win::FALSE;
}

void TQueueController::WaitUntilIdle() {
  const win::HANDLE events[2] = {idle_, stop_};
  bool quitting = false;
  while (!IsSignaled(idle_) && !IsStopped()) {
    // WM_QUIT does not end this wait; once it came, the queue is only looked at now and then so
    // that the re-posted WM_QUIT does not keep the thread busy.
    if (!quitting)
      quitting = !PumpWaitingMessages();
    if (quitting)
      win::WaitForMultipleObjects(2, events, win::FALSE, 10);
    else
      win::MsgWaitForMultipleObjects(2, events, win::FALSE, win::INFINITE, win::QS_ALLINPUT);
  }
}

void TQueueController::RunQueue() {
  const win::HANDLE events[2] = {work_, stop_};
  for (;;) {
    if (IsStopped())
      return;
    win::WaitForMultipleObjects(2, events, win::FALSE, win::INFINITE);
    if (IsStopped())
      return;
    std::unique_ptr<QueEntry> entry;
    {
      AutoExclusiveAccess guard(lock_);
      entry = Pop();
    }
    if (entry)
      entry->Run();
    entry.reset();
    AutoExclusiveAccess guard(lock_);
    if (IsEmpty()) {
      win::ResetEvent(work_);
      win::SetEvent(idle_);
    }
  }
}

bool TQueueController::QueueCtrlProcess::Initialize() {
  initialized_ = ExecTalvoraProcess::Initialize();
  return initialized_;
}

bool TQueueController::QueueCtrlProcess::Execute() {
  ExecTalvoraProcess::Execute();
  controller_.RunQueue();
  return true;
}

void TQueueController::QueueCtrlProcess::Finish() {
  ExecTalvoraProcess::Finish();
  initialized_ = false;
}

TalvoraProcessRunner::TalvoraProcessRunner() {
  controller_.Start();
}

TalvoraProcessRunner::~TalvoraProcessRunner() {
  controller_.Stop();
}

bool TalvoraProcessRunner::RunProcess(TalvoraProcess* process) {
  return QueEntry(process).Run();
}

bool TalvoraProcessRunner::Enqueue(TalvoraProcess* process) {
  if (!process)
    return false;
  auto entry = std::make_unique<QueEntry>(process);
  if (controller_.Enqueue(entry))
    return true;
  entry->Release();
  return false;
}

bool TalvoraProcessRunner::EnqueueAndSignal(TalvoraProcess* process) {
  if (!Enqueue(process))
    return false;
  controller_.WaitUntilIdle();
  return true;
}
