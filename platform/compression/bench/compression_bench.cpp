// Throughput of "implode" and "explode" on a 10 MB file of 3 MB random bytes followed by 7 MB of
// repeated text lines. Set VRNL_BENCH_FILE to measure another file (for instance the one given to
// gzip when comparing).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/compression/dcl.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes MakeFile() {
  Bytes bytes(3 << 20);
  std::mt19937 random(1);
  for (auto& byte : bytes) {
    byte = static_cast<std::uint8_t>(random());
  }
  static const char* const kLines[] = {
      "2026-12-17 10:44:11 copied C:\\Documents and Settings\\Ann\\Desktop\\report.doc\r\n",
      "2026-12-17 10:44:12 registry HKCU\\Software\\Example\\Settings value=0x00000001\r\n",
      "2026-12-17 10:44:12 skipped C:\\WINDOWS\\Temp\\~DF1234.tmp (in use)\r\n",
      "2026-12-17 10:44:13 applied printer connection \\\\SERVER\\LaserJet\r\n"};
  while (bytes.size() < (10u << 20)) {
    const std::string line = kLines[random() % std::size(kLines)];
    bytes.insert(bytes.end(), line.begin(), line.end());
  }
  bytes.resize(10 << 20);
  return bytes;
}

const Bytes& File() {
  static const Bytes file = [] {
    if (const char* path = std::getenv("VRNL_BENCH_FILE")) {
      std::ifstream in(path, std::ios::binary);
      return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    return MakeFile();
  }();
  return file;
}

struct Streams {
  const Bytes* input;
  std::size_t read_at = 0;
  Bytes* output;

  static unsigned int Read(char* buffer, unsigned int* size, void* param) {
    auto* self = static_cast<Streams*>(param);
    const std::size_t count =
        std::min(static_cast<std::size_t>(*size), self->input->size() - self->read_at);
    std::copy_n(self->input->data() + self->read_at, count, buffer);
    self->read_at += count;
    return static_cast<unsigned int>(count);
  }

  static void Write(char* buffer, unsigned int* size, void* param) {
    auto* self = static_cast<Streams*>(param);
    self->output->insert(self->output->end(), buffer, buffer + *size);
  }
};

Bytes Compress(const Bytes& data, unsigned int type, unsigned int dictionary_size) {
  Bytes stream;
  stream.reserve(data.size());
  Streams streams{&data, 0, &stream};
  std::vector<char> work(kDclImplodeWorkSize);
  implode(&Streams::Read, &Streams::Write, work.data(), &streams, &type, &dictionary_size);
  return stream;
}

void BM_Implode(benchmark::State& state) {
  const auto type = static_cast<unsigned int>(state.range(0));
  const auto dictionary_size = static_cast<unsigned int>(state.range(1));
  const Bytes& file = File();
  std::size_t compressed = 0;
  for (auto _ : state) {
    compressed = Compress(file, type, dictionary_size).size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  state.counters["ratio"] = static_cast<double>(compressed) / static_cast<double>(file.size());
}
BENCHMARK(BM_Implode)
    ->ArgsProduct({{kDclBinary, kDclAscii}, {1024, 4096}})
    ->Unit(benchmark::kMillisecond);

void BM_Explode(benchmark::State& state) {
  const Bytes& file = File();
  const Bytes stream =
      Compress(file, static_cast<unsigned int>(state.range(0)), static_cast<unsigned int>(4096));
  Bytes output;
  output.reserve(file.size());
  for (auto _ : state) {
    output.clear();
    Streams streams{&stream, 0, &output};
    std::vector<char> work(kDclExplodeWorkSize);
    explode(&Streams::Read, &Streams::Write, work.data(), &streams);
    benchmark::DoNotOptimize(output.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_Explode)->Arg(kDclBinary)->Arg(kDclAscii)->Unit(benchmark::kMillisecond);

}  // namespace
