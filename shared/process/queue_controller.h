// The queue controller: processes queued on it run one at a time, in order, on a thread of its
// own. Three manual-reset events carry the state between threads: work while entries are
// queued, idle only after the last queued entry has run and been deleted, and stop, which ends
// the loop.
#ifndef SHARED_PROCESS_QUEUE_CONTROLLER_H_
#define SHARED_PROCESS_QUEUE_CONTROLLER_H_

#include <memory>

#include "platform/win/types.h"
#include "shared/memory/exclusive_access.h"
#include "shared/process/process_queue.h"
#include "shared/process/talvora_process.h"

// The events, the controller lock and the queue thread; what an entry is and how it runs is the
// template's.
class QueueControllerBase {
 public:
  QueueControllerBase(const QueueControllerBase&) = delete;
  QueueControllerBase& operator=(const QueueControllerBase&) = delete;

  // Sets the events from the queue's state and starts the queue thread.
  void Start();
  // Lets the running entry complete, ends the queue thread and sets idle, so that no waiter
  // stays blocked. The queued entries stay.
  void Stop();
  // Until the queue is idle or stopped, dispatching the caller's messages meanwhile.
  void WaitUntilIdle();
  // Until the queue is idle or stopped, without time-out and without dispatching messages.
  void WaitForIdle() const;
  bool IsRunning() const { return queue_thread_running_; }

 protected:
  QueueControllerBase();
  // Closes the events; the derived class stops the thread first.
  virtual ~QueueControllerBase();

  virtual bool IsQueueEmpty() const = 0;
  // Removes the first entry, runs and deletes it; nothing when the queue is empty.
  virtual void RunFirstEntry() = 0;

  bool IsStopped() const;
  // After an entry was queued, under the controller lock: work set, idle reset.
  bool NoteQueued();
  ExclusiveAccess& GetControllerLock() { return lock_; }

 private:
  class QueueCtrlProcess : public ExecTalvoraProcess {
   public:
    explicit QueueCtrlProcess(QueueControllerBase& controller)
        : ExecTalvoraProcess(4, 0), controller_(controller) {}
    bool Initialize() override;
    bool Execute() override;
    void Finish() override;

   private:
    QueueControllerBase& controller_;
  };

  void RunQueue();

  win::HANDLE stop_;
  win::HANDLE work_;
  win::HANDLE idle_;
  VirtualExclusiveAccess<CriticalSection> lock_;
  std::unique_ptr<QueueCtrlProcess> queue_process_;
  bool queue_thread_running_ = false;
};

// A queue of owned entries; the queue thread runs each with `Run` and then deletes it.
template <class Entry, bool (Entry::*Run)() = &Entry::Execute>
class TQueueController : public TQueue<Entry>, public QueueControllerBase {
 public:
  TQueueController() = default;
  // Stops the queue thread, then deletes the entries still queued without running them.
  ~TQueueController() override {
    Stop();
    this->Clear();
  }

  // Takes the entry. False, leaving it with the caller, for no entry or when the queue thread is
  // not running (nothing would ever run it).
  bool Enqueue(std::unique_ptr<Entry>& entry) {
    if (!entry || !IsRunning())
      return false;
    AutoExclusiveAccess guard(GetControllerLock());
    if (!this->Push(std::move(entry)))
      return false;
    return NoteQueued();
  }

 protected:
  bool IsQueueEmpty() const override { return this->IsEmpty(); }
  void RunFirstEntry() override {
    std::unique_ptr<Entry> entry;
    {
      AutoExclusiveAccess guard(GetControllerLock());
      entry = this->Pop();
    }
    if (entry)
      ((*entry).*Run)();
  }
};

#endif  // SHARED_PROCESS_QUEUE_CONTROLLER_H_
