// A process that decides for itself how a process runner runs it.
#ifndef ENGINE_DISPATCH_DECISION_PROCESS_H_
#define ENGINE_DISPATCH_DECISION_PROCESS_H_

#include "shared/process/talvora_process.h"

class TalvoraProcessRunner;

class DecisionProcess : public ExecTalvoraProcess {
 public:
  explicit DecisionProcess(int mode, int priority = 0) : ExecTalvoraProcess(mode, priority) {}

  bool Execute() override = 0;

  // Hands the process (which the runner then owns) to the runner: mode 4 is queued while the
  // caller waits, dispatching its messages, until the queue is idle; any other mode runs at once
  // on the calling thread. A process the runner refuses is deleted unrun.
  virtual bool RunOn(TalvoraProcessRunner& runner);
};

#endif  // ENGINE_DISPATCH_DECISION_PROCESS_H_
