// Storing and reading back registry values through a cached storage over a storage in memory:
// the way the storers of a migration write small items and the applying side reads them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/storage/cached_storage.h"
#include "engine/storage/value_catalog.h"
#include "engine/storage/value_record.h"
#include "engine/testing/memory_storage.h"
#include "platform/win/registry.h"
#include "shared/paths/registry_value.h"

namespace {

constexpr int kKeys = 100;
constexpr int kValuesPerKey = 1000;

ValuePath KeyPath(int key) {
  return ValuePath("HKCU\\Software\\Vendor\\Key" + std::to_string(key));
}

// Half DWORDs, half paths.
std::vector<RegistryValue> MakeValues() {
  std::vector<RegistryValue> values;
  for (int i = 0; i < kValuesPerKey; ++i) {
    if (i % 2 == 0)
      values.emplace_back(static_cast<win::DWORD>(i), "Value" + std::to_string(i));
    else
      values.emplace_back("C:\\Program Files\\Vendor\\file" + std::to_string(i) + ".dat",
                          "Value" + std::to_string(i), win::REG_SZ);
  }
  return values;
}

// Each value is entered in the catalog and found there again, as storers and appliers do.
void StoreAndReadBack(benchmark::State& state) {
  const std::vector<RegistryValue> values = MakeValues();
  for (auto _ : state) {
    MemoryStorage inner;
    inner.Create();
    {
      CachedStorage cache(inner);
      ValueRecord record(cache);
      for (int key = 0; key < kKeys; ++key) {
        for (const RegistryValue& value : values) {
          cache.AddIndex(0, KeyPath(key), ValueKYV(value.GetName(), KYV::kValue));
          record.StoreRegistryValue(*cache.GetStatus(), value, false, "");
        }
      }
      cache.Save();
    }
    inner.Reopen();
    CachedStorage cache(inner);
    cache.Load();
    ValueRecord record(cache);
    ValueCatalogPtr catalog = inner.GetValueCatalog();
    for (int key = 0; key < kKeys; ++key) {
      KYVConstIteratorPtr children = catalog->Find(KeyPath(key), 0, false, false)->GetChildren();
      for (; children->IsValid(); children->Next()) {
        cache.SeekRecord(children);
        RegistryValue read(win::REG_NONE, nullptr, 0, children->Get().GetName());
        record.Read(*cache.GetStatus(), read, false, nullptr, "");
        benchmark::DoNotOptimize(read.GetData());
      }
    }
  }
  state.counters["values/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kKeys * kValuesPerKey, benchmark::Counter::kIsRate);
}
BENCHMARK(StoreAndReadBack)->Unit(benchmark::kMillisecond);

// The records and the cache alone: the values one after the other, without the catalog.
void StoreAndReadBackRecordsOnly(benchmark::State& state) {
  const std::vector<RegistryValue> values = MakeValues();
  for (auto _ : state) {
    MemoryStorage inner;
    inner.Create();
    {
      CachedStorage cache(inner);
      ValueRecord record(cache);
      for (int key = 0; key < kKeys; ++key) {
        for (const RegistryValue& value : values)
          record.StoreRegistryValue(*cache.GetStatus(), value, false, "");
      }
      cache.Save();
    }
    inner.Reopen();
    CachedStorage cache(inner);
    cache.Load();
    cache.SeekTo(-static_cast<std::int64_t>(cache.GetLength()));
    ValueRecord record(cache);
    for (int i = 0; i < kKeys * kValuesPerKey; ++i) {
      RegistryValue read(win::REG_NONE, nullptr, 0, "Value");
      record.Read(*cache.GetStatus(), read, false, nullptr, "");
      benchmark::DoNotOptimize(read.GetData());
    }
  }
  state.counters["values/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kKeys * kValuesPerKey, benchmark::Counter::kIsRate);
}
BENCHMARK(StoreAndReadBackRecordsOnly)->Unit(benchmark::kMillisecond);

}  // namespace
