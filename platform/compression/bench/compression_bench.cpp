// Size and speed of "implode" next to gzip -1 (zlib's deflate at level 1 with the gzip wrapper) on
// the same inputs, and the speed of "explode". Inputs: 3 MB of English text, and 1 MB of random
// bytes followed by that text. The text is the repository's Markdown repeated to 3 MB; set
// VRNL_BENCH_TEXT to a file of text to use its first 3 MB instead.
#include <benchmark/benchmark.h>
#include <zlib.h>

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

constexpr std::size_t kTextSize = 3 << 20;
constexpr std::size_t kRandomSize = 1 << 20;

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

const Bytes& Text() {
  static const Bytes text = [] {
    Bytes source;
    if (const char* path = std::getenv("VRNL_BENCH_TEXT")) {
      source = ReadFile(path);
    } else {
      source = ReadFile(VRNL_SOURCE_DIR "/README.md");
    }
    if (source.empty()) {
      source.assign(1, ' ');
    }
    Bytes bytes;
    bytes.reserve(kTextSize);
    while (bytes.size() < kTextSize) {
      bytes.insert(bytes.end(), source.begin(), source.end());
    }
    bytes.resize(kTextSize);
    return bytes;
  }();
  return text;
}

const Bytes& Mixed() {
  static const Bytes mixed = [] {
    Bytes bytes(kRandomSize);
    std::mt19937 random(1);
    for (auto& byte : bytes) {
      byte = static_cast<std::uint8_t>(random());
    }
    bytes.insert(bytes.end(), Text().begin(), Text().end());
    return bytes;
  }();
  return mixed;
}

const Bytes& Input(std::int64_t which) {
  return which == 0 ? Text() : Mixed();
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

Bytes Implode(const Bytes& data, unsigned int type, unsigned int dictionary_size) {
  Bytes stream;
  stream.reserve(data.size());
  Streams streams{&data, 0, &stream};
  std::vector<char> work(kDclImplodeWorkSize);
  implode(&Streams::Read, &Streams::Write, work.data(), &streams, &type, &dictionary_size);
  return stream;
}

std::size_t Gzip1(const Bytes& data) {
  z_stream stream{};
  deflateInit2(&stream, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&stream, data.size()));
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  const std::size_t size = stream.total_out;
  deflateEnd(&stream);
  return size;
}

void ReportSize(benchmark::State& state, const Bytes& input, std::size_t compressed) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  state.counters["bytes"] = static_cast<double>(compressed);
  state.counters["ratio"] = static_cast<double>(compressed) / static_cast<double>(input.size());
}

// Arguments: input (0 text, 1 random + text), mode, dictionary size.
void BM_Implode(benchmark::State& state) {
  const Bytes& input = Input(state.range(0));
  const auto type = static_cast<unsigned int>(state.range(1));
  const auto dictionary_size = static_cast<unsigned int>(state.range(2));
  std::size_t compressed = 0;
  for (auto _ : state) {
    compressed = Implode(input, type, dictionary_size).size();
  }
  ReportSize(state, input, compressed);
}
BENCHMARK(BM_Implode)
    ->ArgsProduct({{0, 1}, {kDclBinary, kDclAscii}, {1024, 4096}})
    ->Unit(benchmark::kMillisecond);

// Argument: input, as above.
void BM_Gzip1(benchmark::State& state) {
  const Bytes& input = Input(state.range(0));
  std::size_t compressed = 0;
  for (auto _ : state) {
    compressed = Gzip1(input);
  }
  ReportSize(state, input, compressed);
}
BENCHMARK(BM_Gzip1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Argument: mode; the input is random + text imploded at the 4096-byte dictionary.
void BM_Explode(benchmark::State& state) {
  const Bytes& input = Mixed();
  const Bytes stream = Implode(input, static_cast<unsigned int>(state.range(0)), 4096u);
  Bytes output;
  output.reserve(input.size());
  for (auto _ : state) {
    output.clear();
    Streams streams{&stream, 0, &output};
    std::vector<char> work(kDclExplodeWorkSize);
    explode(&Streams::Read, &Streams::Write, work.data(), &streams);
    benchmark::DoNotOptimize(output.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_Explode)->Arg(kDclBinary)->Arg(kDclAscii)->Unit(benchmark::kMillisecond);

}  // namespace
