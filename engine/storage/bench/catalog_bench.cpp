// Adds 1,000,000 value records under 10,000 keys (100 groups of 100 keys, 100 values each) to a
// value catalog, then finds every one of them again.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/storage/value_catalog.h"

namespace {

constexpr int kGroups = 100;
constexpr int kKeysPerGroup = 100;
constexpr int kValuesPerKey = 100;
constexpr int kRecords = kGroups * kKeysPerGroup * kValuesPerKey;

std::string KeyPath(int group, int key) {
  char text[96];
  std::snprintf(text, sizeof text, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Bench\\G%03d\\K%03d", group, key);
  return text;
}

std::string ValueName(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "Value%03d", value);
  return text;
}

void Fill(ValueCatalog& catalog) {
  for (int group = 0; group < kGroups; ++group) {
    for (int key = 0; key < kKeysPerGroup; ++key) {
      ValuePath path(KeyPath(group, key));
      for (int value = 0; value < kValuesPerKey; ++value)
        catalog.Add(path, ValueKYV(ValueName(value), 0x21));
    }
  }
}

std::unique_ptr<ValueCatalog> NewCatalog() {
  auto catalog = std::make_unique<ValueCatalog>(nullptr, true);
  catalog->Create(ValueKYV("<root>", 0x01000000));
  return catalog;
}

void BM_AddValueRecords(benchmark::State& state) {
  for (auto _ : state) {
    auto catalog = NewCatalog();
    Fill(*catalog);
    benchmark::DoNotOptimize(catalog->GetStore().GetIndexFile().GetLength());
    catalog.release()->RemoveReference();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_FindValueRecords(benchmark::State& state) {
  auto catalog = NewCatalog();
  Fill(*catalog);
  for (auto _ : state) {
    int found = 0;
    for (int group = 0; group < kGroups; ++group) {
      for (int key = 0; key < kKeysPerGroup; ++key) {
        ValuePath path(KeyPath(group, key));
        for (int value = 0; value < kValuesPerKey; ++value)
          found += catalog->FindValuePosition(path, ValueName(value), false, false).IsValid();
      }
    }
    if (found != kRecords)
      state.SkipWithError("a record was not found");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  catalog.release()->RemoveReference();
}

BENCHMARK(BM_AddValueRecords)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FindValueRecords)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
