// Runs a compressor on a thread of its own so that the caller can push input into it (push mode)
// or pull output out of it (pull mode) in chunks of any size, as a stream. The runs take their
// threads from the process's worker pool, and the two sides wake only each other: once for each
// write of the caller in push mode, and once for each read in pull mode, however many smaller
// reads or writes the compressor makes. With queued input, push mode's writes are copied into a
// bounded queue and return at once, so that the caller reads its next input while the compressor
// works; the compressor reads the same pieces it would have read from the writes themselves.
#ifndef SHARED_COMPRESSION_COMPRESSED_PIPE_H_
#define SHARED_COMPRESSION_COMPRESSED_PIPE_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "shared/compression/compression.h"

class CompressedPipe {
 public:
  // Mode bits given to Open: push mode (else pull mode) and decompression (else compression).
  static constexpr unsigned int kPushMode = 2;
  static constexpr unsigned int kDecompress = 8;
  // Push mode: writes are queued (a refusal of the output fails a later write or the end of the
  // input). A run that failed fails every write until the pipe is opened again.
  static constexpr unsigned int kQueuedInput = 16;
  // The most input bytes queued; a write waits until the compressor has taken enough of them.
  static constexpr std::size_t kMostQueued = 1 << 20;
  // The size given to Write to end the input.
  static constexpr unsigned int kEndOfInput = 0xFFFFFFFF;

  CompressedPipe();
  CompressedPipe(const CompressedPipe&) = delete;
  CompressedPipe& operator=(const CompressedPipe&) = delete;
  ~CompressedPipe();

  // False when the pipe is already open.
  bool Open(ICompression& compression, ICompression::CallBack& callback, unsigned int mode);
  bool IsOpen() const { return callback_ != nullptr; }

  // Read belongs to pull mode and Write to push mode; in the other mode they do nothing and
  // answer 0 or false.
  // Pull mode: up to `size` bytes of output into `buffer` (discarded when it is null). A run's
  // output ends with a short read (or a read of 0) and one further read of 0.
  unsigned int Read(void* buffer, unsigned int size);
  // Push mode: hands `size` bytes of input to the compressor; kEndOfInput ends the run and answers
  // its result. Size 0 does nothing.
  bool Write(const void* data, unsigned int size);
  // Ends the run in progress: the input ends (push mode) or the rest of the output is discarded
  // (pull mode).
  bool Finish();
  // Finishes the run (pull mode: with the input cut short) and closes; false when not open.
  bool Close();

 private:
  // A signal one side gives and the other waits for, kept until it is taken (an auto-reset
  // event with one waiter).
  class Signal {
   public:
    void Set();
    void Wait();
    void Reset();

   private:
    std::mutex mutex_;
    std::condition_variable given_;
    bool set_ = false;
  };

  // Pull mode: the compressor reads straight from the caller and hands its output over.
  class ReadCallBack : public ICompression::CallBack {
   public:
    explicit ReadCallBack(CompressedPipe& pipe) : pipe_(pipe) {}
    unsigned int Read(void* buffer, unsigned int size) override;
    bool Write(const void* data, unsigned int size) override;

   private:
    CompressedPipe& pipe_;
  };

  // Push mode: the compressor takes the caller's input over and writes straight to the caller.
  class WriteCallBack : public ICompression::CallBack {
   public:
    explicit WriteCallBack(CompressedPipe& pipe) : pipe_(pipe) {}
    unsigned int Read(void* buffer, unsigned int size) override;
    bool Write(const void* data, unsigned int size) override;

   private:
    CompressedPipe& pipe_;
  };

  // The run, on a thread of the pool.
  void RunOnWorker();
  void StartRun();
  // Waits for the end of a started run, once per run.
  void JoinRun();
  bool IsPushMode() const { return (mode_ & kPushMode) != 0; }
  bool IsQueued() const {
    return (mode_ & (kPushMode | kQueuedInput)) == (kPushMode | kQueuedInput);
  }
  // Queued input: the caller's side of Write, and the compressor's side of its reads.
  bool WriteQueued(const void* data, unsigned int size);
  unsigned int ReadQueued(void* buffer, unsigned int size);
  // Marks the run ended, waking a caller that waits for room in the queue.
  void EndRun();

  Signal request_;
  Signal delivered_;
  Signal finished_;
  bool run_to_join_ = false;

  ICompression* compression_ = nullptr;
  ICompression::CallBack* callback_ = nullptr;

  // The hand-over area, touched by one side at a time.
  const std::uint8_t* cursor_ = nullptr;
  unsigned int available_ = 0;
  // Push mode, on the run's side: it holds the hand-over area until its input is used up.
  bool taking_ = false;
  // Pull mode: the rest of the caller's buffer, which the run fills until it is full or the
  // output ends (`filling_` while it holds it), and how much it put there.
  std::uint8_t* wanted_into_ = nullptr;
  unsigned int wanted_ = 0;
  unsigned int filled_ = 0;
  bool filling_ = false;
  std::unique_ptr<std::uint8_t[]> owned_;

  // Queued input: the writes not yet taken, in order, with how much of the first was taken.
  std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::deque<std::vector<std::uint8_t>> queue_;
  std::size_t queued_bytes_ = 0;
  std::size_t first_taken_ = 0;
  bool input_ended_ = false;

  unsigned int mode_ = 1;
  ReadCallBack read_callback_{*this};
  WriteCallBack write_callback_{*this};

  std::atomic<bool> idle_{true};
  std::atomic<bool> stop_{false};
  std::atomic<bool> ok_{true};
  std::atomic<bool> end_{false};
};

#endif  // SHARED_COMPRESSION_COMPRESSED_PIPE_H_
