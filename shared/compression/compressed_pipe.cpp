#include "shared/compression/compressed_pipe.h"

#include <algorithm>
#include <cstring>

#include "platform/win/handle_table.h"
#include "platform/win/sync.h"
#include "platform/win/thread.h"
#include "platform/win/waitable.h"

namespace {

void Wait(win::HANDLE event) {
  win::WaitForSingleObject(event, win::INFINITE);
}

}  // namespace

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
  request_ = win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr);
  delivered_ = win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr);
  finished_ = win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr);
  if (request_ == nullptr || delivered_ == nullptr || finished_ == nullptr) {
    CloseEvents();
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
  CloseEvents();
  owned_.reset();
  cursor_ = nullptr;
  available_ = 0;
  return true;
}

void CompressedPipe::CloseEvents() {
  for (win::HANDLE* event : {&request_, &delivered_, &finished_}) {
    if (*event != nullptr) {
      win::CloseHandle(*event);
      *event = nullptr;
    }
  }
}

void CompressedPipe::StartRun() {
  JoinRun();
  idle_ = false;
  stop_ = false;
  ok_ = true;
  win::ResetEvent(request_);
  win::ResetEvent(delivered_);
  win::ResetEvent(finished_);
  // Started suspended so that the handle is stored before the thread can close it.
  thread_ = win::CreateThread(nullptr, 0, &CompressedPipe::RunThread, this, win::CREATE_SUSPENDED,
                              nullptr);
  if (thread_ == nullptr) {
    ok_ = false;
    idle_ = true;
    return;
  }
  run_to_join_ = true;
  win::ResumeThread(thread_);
}

void CompressedPipe::JoinRun() {
  if (run_to_join_) {
    Wait(finished_);
    run_to_join_ = false;
  }
}

win::DWORD CompressedPipe::RunThread(void* parameter) {
  auto& pipe = *static_cast<CompressedPipe*>(parameter);
  ICompression::CallBack& callback =
      pipe.IsPushMode() ? static_cast<ICompression::CallBack&>(pipe.write_callback_)
                        : pipe.read_callback_;
  const bool result = (pipe.mode_ & kDecompress) != 0 ? pipe.compression_->Decompress(callback)
                                                      : pipe.compression_->Compress(callback);
  if (!result) {
    pipe.ok_ = false;
  }
  win::CloseHandle(pipe.thread_);
  pipe.thread_ = nullptr;
  const win::HANDLE delivered = pipe.delivered_;
  const win::HANDLE finished = pipe.finished_;
  pipe.idle_ = true;
  win::SetEvent(delivered);
  // The caller may let the pipe go once this is set: nothing of it is touched afterwards.
  win::SetEvent(finished);
  return 0;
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
      win::SetEvent(request_);
      Wait(delivered_);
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
    win::SetEvent(request_);
    Wait(delivered_);
    if (!ok_) {
      break;
    }
  }
  if (ok_ && size != 0) {
    return true;
  }
  cursor_ = nullptr;
  available_ = 0;
  win::SetEvent(request_);
  JoinRun();
  return ok_;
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
  Wait(pipe_.request_);
  pipe_.owned_.reset();
  if (size != 0) {
    pipe_.owned_ = std::make_unique<std::uint8_t[]>(size);
    std::memcpy(pipe_.owned_.get(), data, size);
  }
  pipe_.cursor_ = pipe_.owned_.get();
  pipe_.available_ = size;
  if (size == 0) {
    pipe_.end_ = true;
  }
  win::SetEvent(pipe_.delivered_);
  return true;
}

unsigned int CompressedPipe::WriteCallBack::Read(void* buffer, unsigned int size) {
  if (!pipe_.ok_) {
    return 0;
  }
  Wait(pipe_.request_);
  const unsigned int count = std::min(pipe_.available_, size);
  if (count != 0) {
    std::memcpy(buffer, pipe_.cursor_, count);
  }
  pipe_.cursor_ += count;
  pipe_.available_ -= count;
  win::SetEvent(pipe_.delivered_);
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
