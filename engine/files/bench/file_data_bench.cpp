// Storing a 64 MiB file into a storage in memory and applying it back to the machine, with and
// without compression: the throughput of the file data of a migration.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/files/file_record.h"
#include "engine/storage/file_kyv.h"
#include "engine/testing/memory_storage.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/paths.h"
#include "platform/win/tests/test_machine.h"
#include "shared/compression/pkware_compression.h"
#include "shared/paths/file_path.h"
#include "shared/process/status.h"

namespace {

constexpr std::uint64_t kFileSize = 64ull << 20;

// Text with some repetition, as documents have.
void WriteSource(const char* path) {
  win::HANDLE file =
      win::CreateFile(path, win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS, 0, nullptr);
  std::string chunk;
  for (int line = 0; chunk.size() < (1u << 20); ++line)
    chunk += "Line " + std::to_string(line * 7919 % 100003) + " of a document that goes on.\n";
  chunk.resize(1u << 20);
  win::DWORD written = 0;
  for (std::uint64_t at = 0; at < kFileSize; at += chunk.size())
    win::WriteFile(file, chunk.data(), static_cast<win::DWORD>(chunk.size()), &written, nullptr);
  win::CloseHandle(file);
}

void StoreAndApply(benchmark::State& state) {
  win::testing::TestMachine machine;
  win::SetCurrentDirectory("Z:" VRNL_BINARY_DIR "/bin");
  if (!PKWareCompression::IsAvailable()) {
    state.SkipWithError("Compression.so is missing");
    return;
  }
  win::CreateDirectory("C:\\Data", nullptr);
  WriteSource("C:\\Data\\big.txt");
  FileKYV record("big.txt", KYV::kValue | KYV::kHasSize, FileKYV::kFile, 0x20, "big.txt");
  record.SetSize(kFileSize);
  for (auto _ : state) {
    // The storage's own setup and reopening are not what is measured.
    state.PauseTiming();
    MemoryStorage storage;
    storage.Create();
    storage.SetCompressionUsage(static_cast<std::int32_t>(state.range(0)));
    auto& file_record = static_cast<FileRecord&>(*storage.GetFileRecord());
    state.ResumeTiming();
    file_record.Store(*storage.GetStatus(), FilePath("C:\\Data\\big.txt"), record);
    state.PauseTiming();
    storage.Reopen();
    state.ResumeTiming();
    file_record.Apply(*storage.GetStatus(), FilePath("C:\\Data\\copy.txt"), record);
    state.counters["stored MB"] = static_cast<double>(storage.GetData().size()) / 1e6;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

BENCHMARK(StoreAndApply)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("compression")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
