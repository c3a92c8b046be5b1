// What finding a file by its 8.3 short name costs in a folder of state.range(0) alike files
// ("Document 1.txt" ...) that the machine has no records of yet, as after files were copied in
// from the host: the first look-up gives every file its record and short name.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win/file_metadata.h"
#include "platform/win/tests/test_machine.h"

namespace {

// A whole machine of its own, with a new folder of `files` files without records for each call.
class BenchMachine : public win::testing::TestMachine {
 public:
  BenchMachine() : TestMachine({machine::OsVersion::kWinXp, "BENCH-PC", "Ann", ""}) {}

  std::filesystem::path MakeFolder(int files) {
    const std::filesystem::path folder = c() / ("Data" + std::to_string(++folders_));
    std::filesystem::create_directories(folder);
    for (int i = 1; i <= files; ++i)
      std::ofstream(folder / ("Document " + std::to_string(i) + ".txt"));
    return folder;
  }

 private:
  int folders_ = 0;
};

// The short name the last file gets: "DOCUM~10.TXT" from ten files on.
std::string LastShortName(int files) {
  const std::string tail = std::to_string(files);
  return std::string("DOCUMENT").substr(0, 7 - tail.size()) + "~" + tail + ".TXT";
}

void BM_FirstLookupByShortName(benchmark::State& state) {
  BenchMachine machine;
  const int files = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const std::filesystem::path folder = machine.MakeFolder(files);
    state.ResumeTiming();
    benchmark::DoNotOptimize(win::FindByShortName(folder, LastShortName(files)));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FirstLookupByShortName)
    ->RangeMultiplier(4)
    ->Range(64, 4096)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// A look-up once every file has its record.
void BM_LookupByShortName(benchmark::State& state) {
  BenchMachine machine;
  const int files = static_cast<int>(state.range(0));
  const std::filesystem::path folder = machine.MakeFolder(files);
  win::FindByShortName(folder, LastShortName(files));
  for (auto _ : state)
    benchmark::DoNotOptimize(win::FindByShortName(folder, LastShortName(files)));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LookupByShortName)
    ->RangeMultiplier(4)
    ->Range(64, 4096)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
