// A state machine's current state: changing it runs the old state's exit action and then the new
// state's entry action, both under the manager's lock, so no other thread sees a half change.
#ifndef SHARED_PROCESS_STATE_MANAGER_H_
#define SHARED_PROCESS_STATE_MANAGER_H_

#include "shared/memory/exclusive_access.h"

template <class Lock, class State>
class TStateManager {
 public:
  TStateManager() = default;
  TStateManager(const TStateManager&) = delete;
  TStateManager& operator=(const TStateManager&) = delete;
  // Leaves the current state (its exit action runs).
  virtual ~TStateManager() { SetState(nullptr); }

  virtual State* GetPreviousState() { return previous_; }
  // The state being entered while a change runs.
  virtual State* GetNextState() { return next_; }
  // Does nothing when `state` is already current; none leaves the current state without entering
  // another.
  virtual void SetState(State* state) {
    AutoExclusiveAccess guard(lock_);
    if (state == current_)
      return;
    next_ = state;
    if (current_)
      current_->OnExit();
    previous_ = current_;
    current_ = state;
    if (current_)
      current_->OnEnter();
  }
  virtual State* GetState() {
    AutoExclusiveAccess guard(lock_);
    return current_;
  }

 private:
  State* current_ = nullptr;
  State* previous_ = nullptr;
  State* next_ = nullptr;
  Lock lock_;
};

#endif  // SHARED_PROCESS_STATE_MANAGER_H_
