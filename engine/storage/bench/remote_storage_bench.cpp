// Reading through the remote storage between two machine roots run as two netpeer processes over
// TCP, beside reading the same files from the source's disk: one 200 MB file, and a folder of
// 10,000 small files. Each iteration is one destination run, timed by the destination itself.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/network/tests/netpeer_process.h"

namespace {

using network_testing::Peer;

constexpr std::size_t kLargeSize = 200u << 20;
constexpr int kSmallFiles = 10000;
constexpr char kLargeFolder[] = "C:\\Bench\\Large";
constexpr char kSmallFolder[] = "C:\\Bench\\Small";

// The two sample machines with the files to read on the source, made once.
class Machines {
 public:
  Machines()
      : dir_(std::filesystem::temp_directory_path() /
             ("vrnl-remote-bench-" + std::to_string(::getpid()))) {
    const std::string command = VRNL_SOURCE_DIR "/fixtures/make-sample-machines '" + dir_.string() +
                                "' " VRNL_BINARY_DIR "/bin/winmachine";
    ok_ = std::system(command.c_str()) == 0;
    const auto bench = Source() / "drive_c" / "Bench";
    std::filesystem::create_directories(bench / "Large");
    std::filesystem::create_directories(bench / "Small");
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
      block[i] = static_cast<char>(i * 31 + i / 4093);
    std::ofstream large(bench / "Large" / "large.bin", std::ios::binary);
    for (std::size_t written = 0; written < kLargeSize; written += block.size())
      large.write(block.data(), static_cast<std::streamsize>(block.size()));
    for (int i = 0; i < kSmallFiles; ++i)
      std::ofstream(bench / "Small" / ("file" + std::to_string(i) + ".txt"), std::ios::binary)
          << "small file " << i << " of the folder\r\n";
  }
  ~Machines() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  bool ok() const { return ok_; }
  std::filesystem::path Source() const { return dir_ / "source-xp"; }
  std::filesystem::path Destination() const { return dir_ / "dest-xp"; }

 private:
  std::filesystem::path dir_;
  bool ok_ = false;
};

Machines& TheMachines() {
  static Machines machines;
  return machines;
}

struct ReadResult {
  long long files = 0;
  long long bytes = 0;
  double seconds = 0;
};

// One destination run of "read-all" on the folder: the counts and time it reports. Both peers run
// with the network log off: at its trace level each block writes a score of lines.
ReadResult ReadRemotely(const char* folder, int port) {
  Machines& machines = TheMachines();
  const std::string port_option = " --port " + std::to_string(port) + " --log-level -1";
  Peer source(machines.Source(), "listen --serve 1" + port_option);
  const std::string listening = source.ReadLine();
  const std::string address = listening.substr(listening.find(' ') + 1);
  Peer destination(machines.Destination(),
                   "connect " + address + port_option + " --remote 'read-all|" + folder + "'");
  ReadResult result;
  for (std::string line = destination.ReadLine(); !line.empty(); line = destination.ReadLine()) {
    long long microseconds = 0;
    if (std::sscanf(line.c_str(), "read %lld %lld %lld", &result.files, &result.bytes,
                    &microseconds) == 3)
      result.seconds = static_cast<double>(microseconds) / 1e6;
  }
  while (!source.ReadLine().empty()) {
  }
  return result;
}

// The same files read from the source's disk.
ReadResult ReadFromDisk(const char* below_bench) {
  ReadResult result;
  const auto start = std::chrono::steady_clock::now();
  std::vector<char> buffer(1 << 20);
  for (const auto& entry : std::filesystem::directory_iterator(TheMachines().Source() / "drive_c" /
                                                               "Bench" / below_bench)) {
    std::ifstream in(entry.path(), std::ios::binary);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount())
      result.bytes += in.gcount();
    ++result.files;
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

void Report(benchmark::State& state, const ReadResult& result) {
  state.SetIterationTime(result.seconds);
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(result.bytes) / (1 << 20),
                                              benchmark::Counter::kIsIterationInvariantRate);
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(result.files),
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

int NextPort() {
  static int port = 26000 + static_cast<int>(::getpid() % 1000) * 3;
  return port++;
}

void RemoteLargeFile(benchmark::State& state) {
  if (!TheMachines().ok())
    state.SkipWithError("the sample machines could not be made");
  for (auto _ : state)
    Report(state, ReadRemotely(kLargeFolder, NextPort()));
}

void RemoteSmallFiles(benchmark::State& state) {
  if (!TheMachines().ok())
    state.SkipWithError("the sample machines could not be made");
  for (auto _ : state)
    Report(state, ReadRemotely(kSmallFolder, NextPort()));
}

void DiskLargeFile(benchmark::State& state) {
  for (auto _ : state)
    Report(state, ReadFromDisk("Large"));
}

void DiskSmallFiles(benchmark::State& state) {
  for (auto _ : state)
    Report(state, ReadFromDisk("Small"));
}

BENCHMARK(RemoteLargeFile)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(DiskLargeFile)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(RemoteSmallFiles)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(DiskSmallFiles)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
