// Compresses what is written through it into the inner storage, and decompresses what is read
// from it, with a compressor running on a thread of its own. Counts the bytes on both sides; with
// write-through cleared nothing reaches the inner storage, which measures what compression gains.
#ifndef ENGINE_STORAGE_COMPRESSED_STORAGE_H_
#define ENGINE_STORAGE_COMPRESSED_STORAGE_H_

#include <cstdint>
#include <memory>

#include "engine/storage/decorated_storage.h"
#include "shared/compression/compression.h"

class CompressedPipe;

class CompressedStorage : public DecoratedStorage {
 public:
  // Pipe modes: decompressed output pulled by Read, or input pushed by Write to be compressed.
  static constexpr unsigned int kReadMode = 9;
  static constexpr unsigned int kWriteMode = 6;

  // Decompresses when the inner storage is open for reading, else compresses.
  CompressedStorage(Storage& inner, ICompression& compressor);
  ~CompressedStorage() override;

  std::uint32_t Read(void* buffer, std::uint32_t count) override;
  bool Write(const void* buffer, std::uint32_t count) override;
  // Ends the compressor's input and waits for its output; false when it failed. Then the inner
  // storage's Flush when writing through.
  bool Flush() override;
  // The same without the inner Flush.
  bool Finish();

  bool GetWriteThrough() const { return write_through_; }
  void SetWriteThrough(bool on) { write_through_ = on; }
  // Bytes read from or handed to the inner storage, and bytes read or written by the caller.
  std::uint64_t GetCompressedSize() const { return compressed_size_; }
  std::uint64_t GetUncompressedSize() const { return uncompressed_size_; }

 private:
  // Connects the compressor to the inner storage.
  class CompressionCallBack : public ICompression::CallBack {
   public:
    explicit CompressionCallBack(CompressedStorage& owner) : owner_(owner) {}
    unsigned int Read(void* buffer, unsigned int size) override;
    bool Write(const void* data, unsigned int size) override;

   private:
    CompressedStorage& owner_;
  };

  std::uint64_t compressed_size_ = 0;
  std::uint64_t uncompressed_size_ = 0;
  ICompression& compressor_;
  bool write_through_ = true;
  CompressionCallBack callback_{*this};
  std::unique_ptr<CompressedPipe> pipe_;
};

#endif  // ENGINE_STORAGE_COMPRESSED_STORAGE_H_
