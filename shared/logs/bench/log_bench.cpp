// What writing the debug log costs the engine: 100,000 lines from 4 threads into one file, each
// line taking the log's lock and the file's named mutex that other processes share.
#include <benchmark/benchmark.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/win/tests/test_machine.h"
#include "shared/logs/file_log.h"

namespace {

constexpr int kLines = 100000;

void BM_DebugLogLinesFromThreads(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  win::testing::TestMachine machine;
  int run = 0;
  for (auto _ : state) {
    FileLog log;
    log.SetPath("C:\\Logs\\bench" + std::to_string(++run) + ".log");
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
      writers.emplace_back([&log, t, threads] {
        const std::string text = "writer " + std::to_string(t) + " reports line ";
        for (int i = 0; i < kLines / threads; ++i)
          log.Write(text + std::to_string(i), 2);
      });
    }
    for (auto& writer : writers)
      writer.join();
    log.Close();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_DebugLogLinesFromThreads)
    ->Arg(4)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
