// Scoped changes of a status: a child set for the length of a block, and a status hooked to a
// status object for the length of a block.
#ifndef SHARED_PROCESS_STATUS_SCOPES_H_
#define SHARED_PROCESS_STATUS_SCOPES_H_

#include "shared/process/status.h"

class ChildStatusScope {
 public:
  // Sets `child` on `parent`; the previous child comes back at the end.
  ChildStatusScope(const StatusPtr& parent, const StatusPtr& child);
  ChildStatusScope(const ChildStatusScope&) = delete;
  ChildStatusScope& operator=(const ChildStatusScope&) = delete;
  ~ChildStatusScope();

 private:
  StatusPtr parent_;
  StatusPtr previous_;
};

class StatusHookScope {
 public:
  // Hooks `status` to `object`; with no object, hooks it to a new status object unless it is
  // hooked already. The object it was hooked to before comes back at the end.
  StatusHookScope(const StatusPtr& status, ITalvoraStatus* object);
  StatusHookScope(const StatusHookScope&) = delete;
  StatusHookScope& operator=(const StatusHookScope&) = delete;
  ~StatusHookScope();

 private:
  StatusPtr status_;
  ITalvoraStatus* previous_ = nullptr;
};

#endif  // SHARED_PROCESS_STATUS_SCOPES_H_
