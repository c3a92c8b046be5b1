#include "shared/process/talvora_process.h"

#include "platform/com/runtime.h"
#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/message.h"
#include "platform/win/thread.h"
#include "platform/win/waitable.h"
#include "shared/memory/counter.h"
#include "shared/process/message_pump.h"

namespace {

std::int32_t NextSerialNumber() {
  static std::int32_t counter = 0;
  return LockedIncrement(counter);
}

}  // namespace

TalvoraProcess::TalvoraProcess(bool initialized)
    : initialized_(initialized), serial_number_(NextSerialNumber()) {}

TalvoraProcess::~TalvoraProcess() = default;

win::DWORD TalvoraProcess::GetErrorCode() const {
  return error_code_;
}

std::string TalvoraProcess::GetStatusText() const {
  std::lock_guard<std::mutex> guard(status_text_mutex_);
  return status_text_;
}

void TalvoraProcess::SetErrorCode(win::DWORD error) {
  error_code_ = error;
}

void TalvoraProcess::SetStatusText(const std::string& text) {
  std::lock_guard<std::mutex> guard(status_text_mutex_);
  status_text_ = text;
}

ExecTalvoraProcess::ExecTalvoraProcess(int mode, int priority)
    : TalvoraProcess(false),
      mode_(mode),
      default_priority_(priority),
      current_priority_(priority) {}

ExecTalvoraProcess::~ExecTalvoraProcess() {
  JoinThread();
}

bool ExecTalvoraProcess::Initialize() {
  finished_ = false;
  return mode_ > 0;
}

bool ExecTalvoraProcess::Execute() {
  running_ = true;
  executing_thread_ = win::GetCurrentThreadId();
  return true;
}

void ExecTalvoraProcess::Finish() {
  finished_ = true;
  JoinThread();
}

void ExecTalvoraProcess::JoinThread() {
  if (!thread_)
    return;
  win::WaitForSingleObject(thread_, win::INFINITE);
  win::CloseHandle(thread_);
  thread_ = nullptr;
}

win::HANDLE ExecTalvoraProcess::CreateWorkerThread(win::DWORD* thread_id) {
  return win::CreateThread(nullptr, 0, &ExecTalvoraProcess::WorkerThreadRoutine, this,
                           win::CREATE_SUSPENDED, thread_id);
}

bool ExecTalvoraProcess::StartThread() {
  if (thread_) {
    if (win::WaitForSingleObject(thread_, 0) == win::WAIT_TIMEOUT) {
      win::SetLastError(win::ERROR_BUSY);
      return false;
    }
    // The earlier run has ended; its thread goes before the next one starts.
    JoinThread();
  }
  win::DWORD thread_id = 0;
  win::HANDLE thread = CreateWorkerThread(&thread_id);
  if (!thread) {
    const win::DWORD error = win::GetLastError();
    OnStartThreadFailed(error != 0 ? error : win::ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  thread_ = thread;
  win::SetThreadPriority(thread_, current_priority_);
  win::ResumeThread(thread_);
  return true;
}

void ExecTalvoraProcess::OnStartThreadFailed(win::DWORD error) {
  SetErrorCode(error);
  finished_ = true;
}

bool ExecTalvoraProcess::StartThread(int priority) {
  current_priority_ = priority;
  return StartThread();
}

win::DWORD ExecTalvoraProcess::WorkerThreadRoutine(void* parameter) {
  auto* process = static_cast<ExecTalvoraProcess*>(parameter);
  win::CoInitializeEx(nullptr, win::COINIT_APARTMENTTHREADED);
  process->Execute();
  win::CoUninitialize();
  return 0;
}

bool ExecTalvoraProcess::WaitPumpingMessages() {
  for (;;) {
    const win::DWORD polled = win::WaitForSingleObject(thread_, 0);
    if (polled == win::WAIT_FAILED)
      return win::GetLastError() == win::ERROR_INVALID_HANDLE;
    if (polled != win::WAIT_TIMEOUT)
      return true;
    if (!PumpWaitingMessages())
      return false;
    // Sleep until the thread ends or a message arrives, rather than polling.
    win::MsgWaitForMultipleObjects(1, &thread_, win::FALSE, win::INFINITE, win::QS_ALLINPUT);
  }
}

bool ExecTalvoraProcess::SetPriority(int priority) {
  current_priority_ = priority;
  if (thread_ && !win::SetThreadPriority(thread_, priority)) {
    SetErrorCode(win::GetLastError());
    return false;
  }
  return true;
}

bool ExecTalvoraProcess::ResetPriority() {
  return SetPriority(default_priority_);
}

bool ExecTalvoraProcess::IsOnMainThread() const {
  const win::DWORD main_thread = GetApplicationHooks().main_thread_id;
  return main_thread != 0 && executing_thread_ == main_thread;
}
