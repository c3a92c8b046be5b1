#include "shared/process/queue_controller.h"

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

QueueControllerBase::QueueControllerBase()
    : stop_(win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr)),
      work_(win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr)),
      idle_(win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr)) {}

QueueControllerBase::~QueueControllerBase() {
  win::CloseHandle(stop_);
  win::CloseHandle(work_);
  win::CloseHandle(idle_);
}

void QueueControllerBase::Start() {
  {
    AutoExclusiveAccess guard(lock_);
    if (IsQueueEmpty()) {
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

void QueueControllerBase::Stop() {
  if (!queue_process_)
    return;
  win::SetEvent(stop_);
  queue_process_->Finish();
  queue_process_.reset();
  queue_thread_running_ = false;
  win::SetEvent(idle_);
}

bool QueueControllerBase::IsStopped() const {
  return IsSignaled(stop_);
}

bool QueueControllerBase::NoteQueued() {
  win::SetEvent(work_);
  return win::ResetEvent(idle_) != win::FALSE;
}

void QueueControllerBase::WaitUntilIdle() {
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

void QueueControllerBase::WaitForIdle() const {
  const win::HANDLE events[2] = {idle_, stop_};
  win::WaitForMultipleObjects(2, events, win::FALSE, win::INFINITE);
}

void QueueControllerBase::RunQueue() {
  const win::HANDLE events[2] = {work_, stop_};
  for (;;) {
    if (IsStopped())
      return;
    win::WaitForMultipleObjects(2, events, win::FALSE, win::INFINITE);
    if (IsStopped())
      return;
    RunFirstEntry();
    // Idle only now that the last entry has run and been deleted.
    AutoExclusiveAccess guard(lock_);
    if (IsQueueEmpty()) {
      win::ResetEvent(work_);
      win::SetEvent(idle_);
    }
  }
}

bool QueueControllerBase::QueueCtrlProcess::Initialize() {
  initialized_ = ExecTalvoraProcess::Initialize();
  return initialized_;
}

bool QueueControllerBase::QueueCtrlProcess::Execute() {
  ExecTalvoraProcess::Execute();
  controller_.RunQueue();
  return true;
}

void QueueControllerBase::QueueCtrlProcess::Finish() {
  ExecTalvoraProcess::Finish();
  initialized_ = false;
}
