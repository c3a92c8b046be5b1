/*
 * Guards changes to the machine with a named mutex that is held for the life of the object. The
 * constructor tries once and keeps the outcome in held_; callers ask HeldOrRefuse before they
 * begin, and the destructor gives the mutex back.
 */
#include "engine/storage/machine_change_lock.h"

#include "engine/executor/executor_logs.h"
#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/sync.h"
#include "platform/win/waitable.h"
#include "shared/process/status.h"

namespace {

constexpr char kMutexName[] = "VRNL Apply and Undo";

}  // namespace

MachineChangeLock::MachineChangeLock() : mutex_(win::CreateMutex(nullptr, win::FALSE, kMutexName)) {
  // Without a mutex held_ stays false, so a failed creation refuses the work just as a busy lock
  // does.
  if (!mutex_)
    return;
  const win::DWORD wait = win::WaitForSingleObject(mutex_, 0);
  // An owner that ended without releasing it left nothing running.
  held_ = wait == win::WAIT_OBJECT_0 || wait == win::WAIT_ABANDONED_0;
}

MachineChangeLock::~MachineChangeLock() {
  // Only an owner may release a mutex, so an object that was refused merely closes its handle.
  if (held_)
    win::ReleaseMutex(mutex_);
  if (mutex_)
    win::CloseHandle(mutex_);
}

std::string MachineChangeLock::GetRefusalText() {
  return "Another migration is being applied or undone on this computer; try again once it has "
         "finished.";
}

bool MachineChangeLock::HeldOrRefuse(Status& status) const {
  if (held_)
    return true;
  ExecutorLogs::WriteEvent(GetRefusalText(), 0);
  ExecutorLogs::WriteDebug(GetRefusalText(), 0);
  status.SetErrorCode(win::ERROR_BUSY);
  status.SetCancelled(true);
  return false;
}
