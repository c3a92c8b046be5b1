// The process runner: processes handed to it run one at a time, in order, on its queue thread,
// while a caller that waits for the queue keeps its own messages flowing.
#ifndef SHARED_PROCESS_PROCESS_RUNNER_H_
#define SHARED_PROCESS_PROCESS_RUNNER_H_

#include <memory>

#include "shared/process/queue_controller.h"
#include "shared/process/talvora_process.h"

// One queued process, owned until it has been run.
class QueEntry {
 public:
  explicit QueEntry(TalvoraProcess* process) : process_(process) {}

  // Hands the process back without running it.
  TalvoraProcess* Release() { return process_.release(); }

  // Execute, then Finish; the process is deleted afterwards.
  bool Run();

 private:
  std::unique_ptr<TalvoraProcess> process_;
};

class TalvoraProcessRunner {
 public:
  // Starts the queue thread.
  TalvoraProcessRunner();
  TalvoraProcessRunner(const TalvoraProcessRunner&) = delete;
  TalvoraProcessRunner& operator=(const TalvoraProcessRunner&) = delete;
  // Completes the running process and drops the queued ones unrun.
  virtual ~TalvoraProcessRunner();

  // On the calling thread: Execute, Finish, then deletes the process; the result of Execute.
  virtual bool RunProcess(TalvoraProcess* process);
  // Takes the process (already initialized) for the queue thread; when refused, the process
  // stays the caller's.
  virtual bool Enqueue(TalvoraProcess* process);
  // Enqueue, then wait until the queue is idle, dispatching the caller's messages meanwhile.
  virtual bool EnqueueAndSignal(TalvoraProcess* process);

 private:
  TQueueController<QueEntry, &QueEntry::Run> controller_;
};

#endif  // SHARED_PROCESS_PROCESS_RUNNER_H_
