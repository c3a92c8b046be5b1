// Applying a migration and undoing one change the machine and write its undo file; two at a time
// would mix their changes in one undo file. The lock is one named mutex of the machine, shared by
// every engine process on it: an apply or undo that cannot take it at once is refused.
#ifndef ENGINE_STORAGE_MACHINE_CHANGE_LOCK_H_
#define ENGINE_STORAGE_MACHINE_CHANGE_LOCK_H_

#include <string>

#include "platform/win/types.h"

class Status;

class MachineChangeLock {
 public:
  // Takes the lock without waiting; must be released on the thread that took it.
  MachineChangeLock();
  MachineChangeLock(const MachineChangeLock&) = delete;
  MachineChangeLock& operator=(const MachineChangeLock&) = delete;
  ~MachineChangeLock();

  bool IsHeld() const { return held_; }
  // When the lock is not held: logs why to the event and debug logs and cancels the status
  // with ERROR_BUSY. Returns whether the lock is held.
  bool HeldOrRefuse(Status& status) const;

  static std::string GetRefusalText();

 private:
  win::HANDLE mutex_ = nullptr;
  bool held_ = false;
};

#endif  // ENGINE_STORAGE_MACHINE_CHANGE_LOCK_H_
