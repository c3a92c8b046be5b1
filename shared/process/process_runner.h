// The process runner: processes handed to it run one at a time, in order, on its queue thread,
// while a caller that waits for the queue keeps its own messages flowing.
#ifndef SHARED_PROCESS_PROCESS_RUNNER_H_
#define SHARED_PROCESS_PROCESS_RUNNER_H_

#include <memory>

#include "platform/win/types.h"
#include "shared/memory/exclusive_access.h"
#include "shared/process/process_queue.h"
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

class TQueueController : public TQueue<QueEntry> {
 public:
  // The events; the queue thread starts with Start.
  TQueueController();
  // Frees the entries still queued without running them.
  ~TQueueController() override;

  void Start();
  // Lets the running entry complete, then ends the queue thread.
  void Stop();
  // Takes the entry. False, leaving it with the caller, for no entry or when the queue thread is
  // not running (nothing would ever run it).
  bool Enqueue(std::unique_ptr<QueEntry>& entry);
  // Until the queue is empty and idle, or stopped, dispatching the caller's messages meanwhile.
  void WaitUntilIdle();

 private:
  class QueueCtrlProcess : public ExecTalvoraProcess {
   public:
    explicit QueueCtrlProcess(TQueueController& controller)
        : ExecTalvoraProcess(4, 0), controller_(controller) {}
    bool Initialize() override;
    bool Execute() override;
    void Finish() override;

   private:
    TQueueController& controller_;
  };

  bool IsStopped() const;
  void RunQueue();

  win::HANDLE work_;
  win::HANDLE idle_;
  win::HANDLE stop_;
  VirtualExclusiveAccess<CriticalSection> lock_;
  std::unique_ptr<QueueCtrlProcess> queue_process_;
  bool queue_thread_running_ = false;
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
  TQueueController controller_;
};

#endif  // SHARED_PROCESS_PROCESS_RUNNER_H_
