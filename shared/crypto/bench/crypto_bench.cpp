// Throughput of the checksum over stored data, of DES over password-sized and block-sized
// values, and of Base64 over binary blocks in XML.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "shared/crypto/base64_format.h"
#include "shared/crypto/check_sum.h"
#include "shared/crypto/des_encryption.h"
#include "shared/crypto/encryption_key.h"

namespace {

std::vector<unsigned char> Bytes(std::size_t size) {
  std::vector<unsigned char> bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<unsigned char>(i * 131 + 7);
  return bytes;
}

void BM_CheckSumCompute(benchmark::State& state) {
  const auto data = Bytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(CheckSum::Compute(data.data(), data.size(), 0));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CheckSumCompute)->Arg(4096)->Arg(1 << 20);

void BM_DesEncrypt(benchmark::State& state) {
  const DESEncryption des(2);
  const unsigned char key_bytes[8] = {0x3C, 0x5E, 0x07, 0xA9, 0xF1, 0xB2, 0x4D, 0x68};
  const EncryptionKey key(key_bytes, 8);
  const auto plain = Bytes(static_cast<std::size_t>(state.range(0)));
  std::vector<unsigned char> cipher(plain.size());
  for (auto _ : state) {
    des.Encrypt(plain.data(), static_cast<int>(plain.size()), cipher.data(),
                static_cast<int>(cipher.size()), key);
    benchmark::DoNotOptimize(cipher.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DesEncrypt)->Arg(16)->Arg(4096);

void BM_Base64Encode(benchmark::State& state) {
  const Base64Format format(false);
  const auto data = Bytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(format.Encode(data.data(), data.size()));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Base64Encode)->Arg(1 << 16);

void BM_Base64Decode(benchmark::State& state) {
  const Base64Format format(false);
  const auto data = Bytes(static_cast<std::size_t>(state.range(0)));
  const std::string text = format.Encode(data.data(), data.size());
  std::vector<unsigned char> buffer(Base64Format::GetDecodedSize(text.size()));
  for (auto _ : state)
    benchmark::DoNotOptimize(format.Decode(text, buffer.data(), buffer.size()));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Base64Decode)->Arg(1 << 16);

}  // namespace
