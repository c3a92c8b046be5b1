#include "shared/compression/compressed_pipe.h"

#include <algorithm>
#include <cstring>

#include "shared/compression/worker_pool.h"

void CompressedPipe::Signal::Set() {
  // Notified under the lock: the waiter may let the pipe go as soon as it has the signal.
  std::lock_guard lock(mutex_);
  set_ = true;
  given_.notify_one();
}

void CompressedPipe::Signal::Wait() {
  std::unique_lock lock(mutex_);
  given_.wait(lock, [this] { return set_; });
  set_ = false;
}

void CompressedPipe::Signal::Reset() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

CompressedPipe::CompressedPipe() = default;

CompressedPipe::~CompressedPipe() {
  Close();
}

bool CompressedPipe::Open(ICompression& compression,
                          ICompression::CallBack& callback,
                          unsigned int mode) {
  if (IsOpen()) {
    return false;
  }
  compression_ = &compression;
  callback_ = &callback;
  mode_ = mode;
  idle_ = true;
  stop_ = false;
  ok_ = true;
  end_ = false;
  return true;
}

bool CompressedPipe::Close() {
  if (!IsOpen()) {
    return false;
  }
  stop_ = true;
  Finish();
  JoinRun();
  compression_ = nullptr;
  callback_ = nullptr;
  owned_.reset();
  cursor_ = nullptr;
  available_ = 0;
  return true;
}

void CompressedPipe::StartRun() {
  JoinRun();
  idle_ = false;
  stop_ = false;
  ok_ = true;
  taking_ = false;
  filling_ = false;
  wanted_ = 0;
  filled_ = 0;
  request_.Reset();
  delivered_.Reset();
  finished_.Reset();
  {
    std::lock_guard lock(queue_mutex_);
    queue_.clear();
    queued_bytes_ = 0;
    first_taken_ = 0;
    input_ended_ = false;
  }
  run_to_join_ = true;
  if (!WorkerPool::ForProcess().Run([this] { RunOnWorker(); })) {
    run_to_join_ = false;
    ok_ = false;
    idle_ = true;
  }
}

void CompressedPipe::JoinRun() {
  if (run_to_join_) {
    finished_.Wait();
    run_to_join_ = false;
  }
}

void CompressedPipe::RunOnWorker() {
  ICompression::CallBack& callback =
      IsPushMode() ? static_cast<ICompression::CallBack&>(write_callback_) : read_callback_;
  const bool result = (mode_ & kDecompress) != 0 ? compression_->Decompress(callback)
                                                 : compression_->Compress(callback);
  if (!result) {
    ok_ = false;
  }
  EndRun();
  delivered_.Set();
  // The caller may let the pipe go once this is set: nothing of it is touched afterwards.
  finished_.Set();
}

void CompressedPipe::EndRun() {
  std::lock_guard lock(queue_mutex_);
  idle_ = true;
  // Input the run did not take is dropped.
  queue_.clear();
  queued_bytes_ = 0;
  queue_changed_.notify_all();
}

unsigned int CompressedPipe::Read(void* buffer, unsigned int size) {
  if (!IsOpen() || IsPushMode()) {
    return 0;
  }
  if (end_) {
    end_ = false;
    return 0;
  }
  if (idle_) {
    StartRun();
  } else if (!ok_) {
    return 0;
  }
  auto* out = static_cast<std::uint8_t*>(buffer);
  unsigned int moved = 0;
  while (ok_ && !idle_ && moved < size) {
    if (available_ == 0) {
      // The run writes its output straight into the rest of the buffer, as much as it makes,
      // and hands over once the buffer is full or the output ends.
      wanted_into_ = out != nullptr ? out + moved : nullptr;
      wanted_ = size - moved;
      filled_ = 0;
      request_.Set();
      delivered_.Wait();
      moved += filled_;
      continue;
    }
    const unsigned int count = std::min(available_, size - moved);
    if (out != nullptr) {
      std::memcpy(out + moved, cursor_, count);
    }
    cursor_ += count;
    available_ -= count;
    moved += count;
  }
  if (end_) {
    JoinRun();
  }
  return moved;
}

bool CompressedPipe::Write(const void* data, unsigned int size) {
  if (!IsOpen() || !IsPushMode()) {
    return false;
  }
  if (size == 0) {
    return ok_;
  }
  if (IsQueued()) {
    return WriteQueued(data, size);
  }
  if (size == kEndOfInput) {
    size = 0;
  }
  if (idle_) {
    StartRun();
  }
  if (!ok_) {
    return false;
  }
  cursor_ = static_cast<const std::uint8_t*>(data);
  available_ = size;
  // A run that ends before taking all the input (a compressed stream followed by other bytes)
  // stops the hand-over too.
  while (available_ > 0 && !idle_) {
    request_.Set();
    delivered_.Wait();
    if (!ok_) {
      break;
    }
  }
  if (ok_ && size != 0) {
    return true;
  }
  cursor_ = nullptr;
  available_ = 0;
  request_.Set();
  JoinRun();
  return ok_;
}

bool CompressedPipe::WriteQueued(const void* data, unsigned int size) {
  if (idle_) {
    if (!ok_) {
      return false;
    }
    StartRun();
    if (!ok_) {
      return false;
    }
  }
  if (size == kEndOfInput) {
    {
      std::lock_guard lock(queue_mutex_);
      input_ended_ = true;
      queue_changed_.notify_all();
    }
    JoinRun();
    return ok_;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::unique_lock lock(queue_mutex_);
  queue_changed_.wait(lock, [this] { return queued_bytes_ < kMostQueued || idle_ || !ok_; });
  if (idle_ || !ok_) {
    return ok_;
  }
  queue_.emplace_back(bytes, bytes + size);
  queued_bytes_ += size;
  queue_changed_.notify_all();
  return true;
}

unsigned int CompressedPipe::ReadQueued(void* buffer, unsigned int size) {
  std::unique_lock lock(queue_mutex_);
  queue_changed_.wait(lock, [this] { return !queue_.empty() || input_ended_ || !ok_; });
  if (queue_.empty() || !ok_) {
    return 0;
  }
  // Never more than the rest of one write, as when the compressor reads from the write itself.
  const std::vector<std::uint8_t>& first = queue_.front();
  const auto count =
      static_cast<unsigned int>(std::min<std::size_t>(first.size() - first_taken_, size));
  if (count != 0) {
    std::memcpy(buffer, first.data() + first_taken_, count);
  }
  first_taken_ += count;
  queued_bytes_ -= count;
  if (first_taken_ == first.size()) {
    queue_.pop_front();
    first_taken_ = 0;
  }
  queue_changed_.notify_all();
  return count;
}

bool CompressedPipe::Finish() {
  // A run that already ended answers its result, so that a refused output is not reported as
  // success.
  if (idle_) {
    return ok_;
  }
  if (IsPushMode()) {
    return Write(nullptr, kEndOfInput);
  }
  Read(nullptr, 0xFFFFFFFF);
  return true;
}

unsigned int CompressedPipe::ReadCallBack::Read(void* buffer, unsigned int size) {
  if (pipe_.stop_) {
    return 0;
  }
  return pipe_.callback_->Read(buffer, size);
}

bool CompressedPipe::ReadCallBack::Write(const void* data, unsigned int size) {
  if (!pipe_.filling_) {
    pipe_.request_.Wait();
    pipe_.filling_ = true;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  const unsigned int taken = std::min(size, pipe_.wanted_);
  if (taken != 0 && pipe_.wanted_into_ != nullptr) {
    std::memcpy(pipe_.wanted_into_, bytes, taken);
    pipe_.wanted_into_ += taken;
  }
  pipe_.wanted_ -= taken;
  pipe_.filled_ += taken;
  // What the caller's buffer had no room for waits for its next read.
  pipe_.owned_.reset();
  if (size > taken) {
    pipe_.owned_ = std::make_unique<std::uint8_t[]>(size - taken);
    std::memcpy(pipe_.owned_.get(), bytes + taken, size - taken);
  }
  pipe_.cursor_ = pipe_.owned_.get();
  pipe_.available_ = size - taken;
  if (size == 0) {
    pipe_.end_ = true;
  }
  if (size == 0 || pipe_.wanted_ == 0) {
    pipe_.filling_ = false;
    pipe_.delivered_.Set();
  }
  return true;
}

unsigned int CompressedPipe::WriteCallBack::Read(void* buffer, unsigned int size) {
  if (!pipe_.ok_) {
    return 0;
  }
  if (pipe_.IsQueued()) {
    return pipe_.ReadQueued(buffer, size);
  }
  // The caller's input is taken in as many reads as the compressor makes, and handed back once
  // it is used up: one hand-over for each write, not for each read.
  if (!pipe_.taking_) {
    pipe_.request_.Wait();
    pipe_.taking_ = true;
  }
  const unsigned int count = std::min(pipe_.available_, size);
  if (count != 0) {
    std::memcpy(buffer, pipe_.cursor_, count);
  }
  pipe_.cursor_ += count;
  pipe_.available_ -= count;
  if (pipe_.available_ == 0) {
    pipe_.taking_ = false;
    pipe_.delivered_.Set();
  }
  return count;
}

bool CompressedPipe::WriteCallBack::Write(const void* data, unsigned int size) {
  if (!pipe_.ok_) {
    return false;
  }
  const bool accepted = pipe_.callback_->Write(data, size);
  pipe_.ok_ = accepted;
  return accepted;
}
