// What finding a file by its 8.3 short name costs in a folder of state.range(0) alike files
// ("Document 1.txt" ...) that the machine has no records of yet, as after files were copied in
// from the host: the first look-up gives every file its record and short name.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/win/file_metadata.h"

namespace {

class BenchMachine {
 public:
  BenchMachine() {
    dir_ = std::filesystem::temp_directory_path() /
           ("short_name_bench_" + std::to_string(::getpid()) + "_" + std::to_string(++count_));
    std::filesystem::remove_all(dir_);
    machine::CreateMachine(dir_, {machine::OsVersion::kWinXp, "BENCH-PC", "Ann", ""});
    machine::SetCurrentRoot(dir_);
  }
  ~BenchMachine() { std::filesystem::remove_all(dir_); }

  // A new folder of `files` files without records.
  std::filesystem::path MakeFolder(int files) {
    const std::filesystem::path folder = dir_ / "drive_c" / ("Data" + std::to_string(++folders_));
    std::filesystem::create_directories(folder);
    for (int i = 1; i <= files; ++i)
      std::ofstream(folder / ("Document " + std::to_string(i) + ".txt"));
    return folder;
  }

 private:
  static inline int count_ = 0;
  int folders_ = 0;
  std::filesystem::path dir_;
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
