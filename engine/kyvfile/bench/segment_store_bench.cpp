// Writes 1 GB through the segment store (with and without block checksums) and reads it back,
// next to a plain CFile writing and reading the same data in the same run. Rates are by the
// wall clock, as a user waits for them. The files live on a sample machine in the temporary
// folder; set VRNL_BENCH_DIR to put them elsewhere.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/kyvfile/quor_file_spanning.h"
#include "engine/kyvfile/segment_group.h"
#include "platform/mfc/file.h"
#include "platform/win/tests/test_machine.h"

namespace {

constexpr std::uint64_t kTotal = std::uint64_t{1} << 30;
constexpr win::UINT kChunk = 64 * 1024;
constexpr char kPath[] = "C:\\bench.kyv";
constexpr win::UINT kCreate = mfc::CFile::modeCreate | mfc::CFile::modeReadWrite;

// Removed with its 1 GB file when the program ends.
win::testing::TestMachine& Machine() {
  static const bool placed = [] {
    if (const char* dir = std::getenv("VRNL_BENCH_DIR"))
      setenv("TMPDIR", dir, 1);
    return true;
  }();
  static win::testing::TestMachine machine;
  static_cast<void>(placed);
  return machine;
}

const std::vector<unsigned char>& Chunk() {
  static const std::vector<unsigned char> chunk = [] {
    std::vector<unsigned char> bytes(kChunk);
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<unsigned char>(i * 2654435761u >> 24);
    return bytes;
  }();
  return chunk;
}

struct Store {
  explicit Store(bool checksum_on) : group(~std::uint64_t{0}, checksum_on) {
    group.Wire(&access, nullptr, &group);
    access.Wire(&access, nullptr, &group);
  }
  QuorFileSpanning access;
  SegmentGroup group;
};

void WriteStore(bool checksum_on) {
  Store store(checksum_on);
  store.access.Open(kPath, kCreate, nullptr);
  store.group.Open(mfc::CFile::modeWrite);
  for (std::uint64_t done = 0; done < kTotal; done += kChunk)
    store.group.Write(Chunk().data(), kChunk);
  store.group.Close();
  store.access.Close();
}

void BM_SegmentStoreWrite(benchmark::State& state) {
  Machine();
  for (auto _ : state)
    WriteStore(state.range(0) != 0);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotal));
}

void BM_SegmentStoreRead(benchmark::State& state) {
  Machine();
  const bool checksum_on = state.range(0) != 0;
  WriteStore(checksum_on);
  std::vector<unsigned char> buffer(kChunk);
  for (auto _ : state) {
    // Opening with checksums on verifies every block before the first byte is read.
    Store store(checksum_on);
    store.access.Open(kPath, mfc::CFile::modeRead, nullptr);
    store.group.Open(mfc::CFile::modeRead);
    while (store.group.Read(buffer.data(), kChunk) > 0) {
    }
    store.group.Close();
    store.access.Close();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotal));
}

void BM_PlainFileWrite(benchmark::State& state) {
  Machine();
  for (auto _ : state) {
    mfc::CFile file(kPath, kCreate);
    for (std::uint64_t done = 0; done < kTotal; done += kChunk)
      file.Write(Chunk().data(), kChunk);
    file.Close();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotal));
}

void BM_PlainFileRead(benchmark::State& state) {
  Machine();
  {
    mfc::CFile file(kPath, kCreate);
    for (std::uint64_t done = 0; done < kTotal; done += kChunk)
      file.Write(Chunk().data(), kChunk);
  }
  std::vector<unsigned char> buffer(kChunk);
  for (auto _ : state) {
    mfc::CFile file(kPath, mfc::CFile::modeRead);
    while (file.Read(buffer.data(), kChunk) > 0) {
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotal));
}

BENCHMARK(BM_PlainFileWrite)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_SegmentStoreWrite)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(BM_PlainFileRead)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_SegmentStoreRead)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

}  // namespace
