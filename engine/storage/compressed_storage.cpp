/*
 * Moves bytes between a caller and the inner storage through a pipe driven by the compressor. Read
 * and Write serve the caller's end and count plain bytes, while the callback serves the inner end
 * and counts compressed ones. The compressed size of written data is complete only after Finish or
 * Flush.
 */
#include "engine/storage/compressed_storage.h"

#include "shared/compression/compressed_pipe.h"

CompressedStorage::CompressedStorage(Storage& inner, ICompression& compressor)
    : DecoratedStorage(inner), compressor_(compressor), pipe_(std::make_unique<CompressedPipe>()) {
  // What is written is queued, so that the writer reads its next input while the compressor works.
  pipe_->Open(compressor_, callback_,
              inner.IsOpenForReading() ? kReadMode : kWriteMode | CompressedPipe::kQueuedInput);
}

CompressedStorage::~CompressedStorage() {
  pipe_->Close();
}

std::uint32_t CompressedStorage::Read(void* buffer, std::uint32_t count) {
  const std::uint32_t delivered = pipe_->Read(buffer, count);
  uncompressed_size_ += delivered;
  return delivered;
}

bool CompressedStorage::Write(const void* buffer, std::uint32_t count) {
  // Counted before the pipe answers, so a refused write is included too.
  uncompressed_size_ += count;
  return pipe_->Write(buffer, count);
}

bool CompressedStorage::Flush() {
  if (!Finish())
    return false;
  return !write_through_ || GetInner().Flush();
}

bool CompressedStorage::Finish() {
  return pipe_->Finish();
}

unsigned int CompressedStorage::CompressionCallBack::Read(void* buffer, unsigned int size) {
  const std::uint32_t count = owner_.GetInner().Read(buffer, size);
  owner_.compressed_size_ += count;
  return count;
}

bool CompressedStorage::CompressionCallBack::Write(const void* data, unsigned int size) {
  owner_.compressed_size_ += size;
  // Answering true without write-through lets compression run on, with the size already counted.
  if (!owner_.write_through_ || size == 0)
    return true;
  return owner_.GetInner().Write(data, size);
}
