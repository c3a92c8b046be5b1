#include "shared/compression/compressed_pipe.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "shared/compression/tests/memory_callback.h"

namespace {

// A stand-in compressor that copies its input through small buffers of its own, so that the
// pipe's hand-over is exercised at every size without depending on the compression library.
class CopyCompression : public ICompression {
 public:
  bool Compress(CallBack& callback) override { return Copy(callback); }
  bool Decompress(CallBack& callback) override {
    ++decompressions;
    return Copy(callback);
  }

  // Lets the runs read their input; until then they wait.
  void Open() {
    std::lock_guard lock(gate_mutex_);
    gate_open_ = true;
    gate_opened_.notify_all();
  }
  void Close() { gate_open_ = false; }

  std::atomic<int> runs{0};
  std::atomic<int> decompressions{0};
  std::atomic<bool> running{false};
  // The size of each read of the last run.
  std::vector<unsigned int> read_sizes;

 private:
  bool Copy(CallBack& callback) {
    ++runs;
    running = true;
    {
      std::unique_lock lock(gate_mutex_);
      gate_opened_.wait(lock, [this] { return gate_open_; });
    }
    read_sizes.clear();
    std::uint8_t buffer[7];
    bool result = true;
    while (const unsigned int count = callback.Read(buffer, sizeof(buffer))) {
      read_sizes.push_back(count);
      for (unsigned int at = 0; at < count; at += 5) {
        if (!callback.Write(buffer + at, std::min(5u, count - at))) {
          result = false;
          break;
        }
      }
      if (!result) {
        break;
      }
    }
    if (result) {
      result = callback.Write(nullptr, 0);
    }
    running = false;
    return result;
  }

  std::mutex gate_mutex_;
  std::condition_variable gate_opened_;
  bool gate_open_ = true;
};

Bytes Sequence(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 251);
  }
  return bytes;
}

TEST(CompressedPipeTest, OpenTwiceFailsAndCloseTellsWhetherItWasOpen) {
  CopyCompression compression;
  MemoryCallBack callback;
  CompressedPipe pipe;
  EXPECT_FALSE(pipe.IsOpen());
  EXPECT_FALSE(pipe.Close());
  ASSERT_TRUE(pipe.Open(compression, callback, CompressedPipe::kPushMode));
  EXPECT_TRUE(pipe.IsOpen());
  EXPECT_FALSE(pipe.Open(compression, callback, CompressedPipe::kPushMode));
  EXPECT_TRUE(pipe.Close());
  EXPECT_FALSE(pipe.IsOpen());
  EXPECT_EQ(compression.runs, 0);
}

TEST(CompressedPipeTest, ReadAndWriteOutsideTheirModeDoNothing) {
  CopyCompression compression;
  MemoryCallBack callback(Sequence(10));
  CompressedPipe pull;
  ASSERT_TRUE(pull.Open(compression, callback, 1));
  EXPECT_FALSE(pull.Write("abc", 3));
  CompressedPipe push;
  ASSERT_TRUE(push.Open(compression, callback, CompressedPipe::kPushMode));
  std::uint8_t buffer[4];
  EXPECT_EQ(push.Read(buffer, sizeof(buffer)), 0u);
  EXPECT_EQ(compression.runs, 0);
  EXPECT_EQ(callback.reads, 0);
}

TEST(CompressedPipeTest, PullModeDeliversTheWholeOutputInReadsOfAnySize) {
  const Bytes input = Sequence(3001);
  for (const unsigned int read_size : {1u, 3u, 5u, 64u, 4096u}) {
    SCOPED_TRACE(read_size);
    CopyCompression compression;
    MemoryCallBack callback(input, 11);
    CompressedPipe pipe;
    ASSERT_TRUE(pipe.Open(compression, callback, CompressedPipe::kDecompress | 1));
    Bytes output;
    std::vector<std::uint8_t> buffer(read_size);
    int zero_reads = 0;
    while (zero_reads == 0) {
      const unsigned int count = pipe.Read(buffer.data(), read_size);
      EXPECT_LE(count, read_size);
      output.insert(output.end(), buffer.begin(), buffer.begin() + count);
      zero_reads += count == 0;
    }
    EXPECT_TRUE(output == input);
    EXPECT_EQ(compression.decompressions, 1);
    EXPECT_TRUE(pipe.Close());
  }
}

TEST(CompressedPipeTest, PullModeReadLargerThanTheOutputThenZero) {
  const Bytes input = Sequence(300);
  CopyCompression compression;
  MemoryCallBack callback(input);
  CompressedPipe pipe;
  ASSERT_TRUE(pipe.Open(compression, callback, 1));
  Bytes buffer(1000);
  EXPECT_EQ(pipe.Read(buffer.data(), 1000), 300u);
  EXPECT_TRUE(Bytes(buffer.begin(), buffer.begin() + 300) == input);
  EXPECT_EQ(pipe.Read(buffer.data(), 1000), 0u);
  EXPECT_EQ(compression.runs, 1);
}

TEST(CompressedPipeTest, PullModeOverEmptyInputReadsZeroAndIsIdleAfterwards) {
  CopyCompression compression;
  MemoryCallBack callback;
  CompressedPipe pipe;
  ASSERT_TRUE(pipe.Open(compression, callback, 1));
  std::uint8_t buffer[16];
  EXPECT_EQ(pipe.Read(buffer, sizeof(buffer)), 0u);
  EXPECT_EQ(compression.runs, 1);
  EXPECT_FALSE(compression.running);
  // The run has ended: one more read of 0 ends it for the caller, the next one starts a new run.
  EXPECT_EQ(pipe.Read(buffer, sizeof(buffer)), 0u);
  EXPECT_EQ(pipe.Read(buffer, sizeof(buffer)), 0u);
  EXPECT_EQ(compression.runs, 2);
}

TEST(CompressedPipeTest, PullModeReadWithoutBufferDiscards) {
  const Bytes input = Sequence(1000);
  CopyCompression compression;
  MemoryCallBack callback(input);
  CompressedPipe pipe;
  ASSERT_TRUE(pipe.Open(compression, callback, 1));
  EXPECT_EQ(pipe.Read(nullptr, 600), 600u);
  Bytes rest(1000);
  EXPECT_EQ(pipe.Read(rest.data(), 1000), 400u);
  EXPECT_TRUE(Bytes(rest.begin(), rest.begin() + 400) == Bytes(input.begin() + 600, input.end()));
}

TEST(CompressedPipeTest, CloseDuringAPullRunEndsTheInputAndTheThread) {
  const Bytes input = Sequence(1 << 20);
  CopyCompression compression;
  MemoryCallBack callback(input, 7);
  CompressedPipe pipe;
  ASSERT_TRUE(pipe.Open(compression, callback, 1));
  std::uint8_t buffer[10];
  ASSERT_EQ(pipe.Read(buffer, sizeof(buffer)), 10u);
  EXPECT_TRUE(pipe.Close());
  EXPECT_FALSE(compression.running);
  EXPECT_LT(callback.read_position(), input.size());
  EXPECT_FALSE(pipe.IsOpen());
}

TEST(CompressedPipeTest, PushModeHandsEverythingToTheCallerInWritesOfAnySize) {
  const Bytes input = Sequence(3001);
  for (const std::size_t write_size : {1u, 6u, 7u, 1000u, 3001u}) {
    SCOPED_TRACE(write_size);
    CopyCompression compression;
    MemoryCallBack callback;
    CompressedPipe pipe;
    ASSERT_TRUE(pipe.Open(compression, callback, CompressedPipe::kPushMode));
    for (std::size_t at = 0; at < input.size(); at += write_size) {
      const auto size = static_cast<unsigned int>(std::min(write_size, input.size() - at));
      ASSERT_TRUE(pipe.Write(input.data() + at, size));
    }
    EXPECT_TRUE(pipe.Finish());
    EXPECT_TRUE(callback.output == input);
    EXPECT_EQ(callback.final_writes, 1);
    EXPECT_EQ(compression.runs, 1);
    EXPECT_FALSE(compression.running);
  }
}

TEST(CompressedPipeTest, PushModeWriteOfZeroAndFinishWhenIdleDoNothing) {
  CopyCompression compression;
  MemoryCallBack callback;
  CompressedPipe pipe;
  ASSERT_TRUE(pipe.Open(compression, callback, CompressedPipe::kPushMode));
  const std::uint8_t byte = 1;
  EXPECT_TRUE(pipe.Write(&byte, 0));
  EXPECT_TRUE(pipe.Finish());
  EXPECT_EQ(compression.runs, 0);
  EXPECT_EQ(callback.writes, 0);
}

TEST(CompressedPipeTest, PushModeEndOfInputOnAnIdlePipeRunsOverEmptyInput) {
  CopyCompression compression;
  MemoryCallBack callback;
  CompressedPipe pipe;
  ASSERT_TRUE(pipe.Open(compression, callback, CompressedPipe::kPushMode));
  EXPECT_TRUE(pipe.Write(nullptr, CompressedPipe::kEndOfInput));
  EXPECT_EQ(compression.runs, 1);
  EXPECT_EQ(callback.final_writes, 1);
  EXPECT_TRUE(callback.output.empty());
}

TEST(CompressedPipeTest, PushModeRefusedOutputFailsTheWriteAndFinish) {
  const Bytes input = Sequence(100);
  CopyCompression compression;
  MemoryCallBack callback;
  callback.refuse_after = 3;
  CompressedPipe pipe;
  ASSERT_TRUE(pipe.Open(compression, callback, CompressedPipe::kPushMode));
  bool written = true;
  for (std::size_t at = 0; at < input.size() && written; at += 10) {
    written = pipe.Write(input.data() + at, 10);
  }
  EXPECT_FALSE(written);
  EXPECT_FALSE(pipe.Finish());
  // The compressor's writes of 5, 2 and 3 bytes were taken; nothing reached the caller after the
  // refusal.
  EXPECT_EQ(callback.writes, 4);
  EXPECT_EQ(callback.output.size(), 10u);
  EXPECT_FALSE(compression.running);
}

TEST(CompressedPipeTest, PullModeFailedRunReadsZeroUntilANewRun) {
  class FailingCompression : public ICompression {
   public:
    bool Compress(CallBack& callback) override {
      ++runs;
      std::uint8_t buffer[4];
      callback.Read(buffer, sizeof(buffer));
      return false;
    }
    bool Decompress(CallBack&) override { return false; }
    std::atomic<int> runs{0};
  } compression;
  MemoryCallBack callback(Sequence(10));
  CompressedPipe pipe;
  ASSERT_TRUE(pipe.Open(compression, callback, 1));
  std::uint8_t buffer[16];
  EXPECT_EQ(pipe.Read(buffer, sizeof(buffer)), 0u);
  EXPECT_EQ(compression.runs, 1);
  EXPECT_FALSE(pipe.Finish());
  EXPECT_TRUE(pipe.Close());
}

TEST(CompressedPipeTest, DestructorFinishesAPushRun) {
  CopyCompression compression;
  MemoryCallBack callback;
  {
    CompressedPipe pipe;
    ASSERT_TRUE(pipe.Open(compression, callback, CompressedPipe::kPushMode));
    ASSERT_TRUE(pipe.Write("abcdefghij", 10));
  }
  EXPECT_FALSE(compression.running);
  EXPECT_EQ(std::string(callback.output.begin(), callback.output.end()), "abcdefghij");
  EXPECT_EQ(callback.final_writes, 1);
}

// One push run and one pull run over `input` on a fresh pipe each; whether both gave it back whole.
bool RoundTrips(const Bytes& input) {
  CopyCompression compression;
  MemoryCallBack pushed;
  CompressedPipe push;
  if (!push.Open(compression, pushed, CompressedPipe::kPushMode) ||
      !push.Write(input.data(), static_cast<unsigned int>(input.size())) || !push.Finish())
    return false;
  MemoryCallBack pulled(input, 13);
  CompressedPipe pull;
  if (!pull.Open(compression, pulled, CompressedPipe::kDecompress))
    return false;
  Bytes output(input.size() + 1);
  const unsigned int got = pull.Read(output.data(), static_cast<unsigned int>(output.size()));
  output.resize(got);
  return pushed.output == input && output == input && pull.Read(output.data(), 1) == 0;
}

TEST(CompressedPipeTest, ManyPipesOnManyThreadsRunOneAfterAnother) {
  // More threads than the pool keeps, so that runs both reuse kept threads and start new ones.
  const Bytes input = Sequence(500);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int run = 0; run < 200; ++run) {
        if (!RoundTrips(input))
          ++failures;
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(failures, 0);
}

TEST(CompressedPipeTest, AChildMadeByForkRunsPipesOfItsOwn) {
  // Leaves threads of this process waiting for runs, which the child does not have.
  ASSERT_TRUE(RoundTrips(Sequence(100)));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(20);
    ::_exit(RoundTrips(Sequence(300)) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

// Pushes `input` in writes of `write_size` bytes (the last one shorter) and ends it.
bool PushInWrites(CompressedPipe& pipe, const Bytes& input, std::size_t write_size) {
  for (std::size_t at = 0; at < input.size(); at += write_size) {
    const auto size = static_cast<unsigned int>(std::min(write_size, input.size() - at));
    if (!pipe.Write(input.data() + at, size))
      return false;
  }
  return pipe.Finish();
}

TEST(CompressedPipeTest, QueuedInputIsReadInTheSamePiecesAsDirectInput) {
  const Bytes input = Sequence(3001);
  for (const std::size_t write_size : {1u, 6u, 7u, 1000u, 3001u}) {
    SCOPED_TRACE(write_size);
    std::vector<unsigned int> direct_reads;
    for (const unsigned int mode :
         {CompressedPipe::kPushMode, CompressedPipe::kPushMode | CompressedPipe::kQueuedInput}) {
      CopyCompression compression;
      MemoryCallBack callback;
      CompressedPipe pipe;
      ASSERT_TRUE(pipe.Open(compression, callback, mode));
      ASSERT_TRUE(PushInWrites(pipe, input, write_size));
      EXPECT_TRUE(callback.output == input);
      EXPECT_EQ(callback.final_writes, 1);
      EXPECT_EQ(compression.runs, 1);
      if ((mode & CompressedPipe::kQueuedInput) == 0)
        direct_reads = compression.read_sizes;
      else
        EXPECT_EQ(compression.read_sizes, direct_reads);
    }
  }
}

TEST(CompressedPipeTest, QueuedInputWritesReturnBeforeTheCompressorTakesThemUpToABound) {
  constexpr unsigned int kWriteSize = 64 * 1024;
  constexpr std::size_t kWrites = 2 * CompressedPipe::kMostQueued / kWriteSize;
  const Bytes input = Sequence(kWrites * kWriteSize);
  CopyCompression compression;
  compression.Close();
  MemoryCallBack callback;
  CompressedPipe pipe;
  ASSERT_TRUE(
      pipe.Open(compression, callback, CompressedPipe::kPushMode | CompressedPipe::kQueuedInput));
  std::atomic<std::size_t> returned{0};
  std::thread writer([&] {
    for (std::size_t write = 0; write < kWrites; ++write) {
      if (!pipe.Write(input.data() + write * kWriteSize, kWriteSize))
        return;
      ++returned;
    }
  });
  // The compressor takes nothing yet: the writes that fit the queue return, the next one waits.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (returned < CompressedPipe::kMostQueued / kWriteSize &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(returned, CompressedPipe::kMostQueued / kWriteSize);
  EXPECT_TRUE(callback.output.empty());
  compression.Open();
  writer.join();
  EXPECT_EQ(returned, kWrites);
  EXPECT_TRUE(pipe.Finish());
  EXPECT_TRUE(callback.output == input);
}

TEST(CompressedPipeTest, QueuedInputRefusedOutputFailsALaterWriteOrTheEnd) {
  const Bytes input = Sequence(100);
  CopyCompression compression;
  MemoryCallBack callback;
  callback.refuse_after = 3;
  CompressedPipe pipe;
  ASSERT_TRUE(
      pipe.Open(compression, callback, CompressedPipe::kPushMode | CompressedPipe::kQueuedInput));
  for (std::size_t at = 0; at < input.size(); at += 10) {
    if (!pipe.Write(input.data() + at, 10))
      break;
  }
  EXPECT_FALSE(pipe.Finish());
  // The failed run is not followed by a new one that could report success.
  const std::uint8_t byte = 1;
  EXPECT_FALSE(pipe.Write(&byte, 1));
  EXPECT_FALSE(pipe.Finish());
  EXPECT_EQ(compression.runs, 1);
  EXPECT_EQ(callback.output.size(), 10u);
  EXPECT_FALSE(compression.running);
}

}  // namespace
