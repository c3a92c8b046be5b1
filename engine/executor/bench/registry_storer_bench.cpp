// Storing a subtree of 100,000 registry values into a storage in memory (StoreSubkeys) and
// applying it back to another key (ApplySubkeys): values per second each way.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>

#include "engine/executor/registry_storer.h"
#include "engine/testing/memory_storage.h"
#include "platform/win/registry.h"
#include "platform/win/tests/test_machine.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_value.h"
#include "shared/process/status.h"

namespace {

// The key and value counts multiply to 100 * 1000 = 100,000 values. Both rates are worked out from
// that product, so changing either count keeps them right.
constexpr int kKeys = 100;
constexpr int kValuesPerKey = 1000;
constexpr int kValues = kKeys * kValuesPerKey;
constexpr char kSource[] = "HKLM\\Software\\Bench";
constexpr char kDestination[] = "HKLM\\Software\\Applied";

// Keys of a thousand values each: texts, numbers and a little binary data.
void FillSource() {
  // The value's number picks its type by its remainder on division by three. For 0 to 999 that
  // gives 334 texts, 333 numbers and 333 binary values of eight bytes in each key.
  for (int k = 0; k < kKeys; ++k) {
    RegistryKey key(std::string(kSource) + "\\Key" + std::to_string(k));
    key.Create();
    for (int v = 0; v < kValuesPerKey; ++v) {
      const std::string name = "Value" + std::to_string(v);
      if (v % 3 == 0) {
        key.SetValue(RegistryValue("C:\\Program Files\\App\\file" + std::to_string(v) + ".dat",
                                   name, win::REG_SZ));
      } else if (v % 3 == 1) {
        key.SetValue(RegistryValue(static_cast<win::DWORD>(v), name));
      } else {
        const win::BYTE bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
        key.SetValue(RegistryValue(win::REG_BINARY, bytes, sizeof(bytes), name));
      }
    }
  }
}

// The machine and its source subtree are made once, outside the timed loop, while each iteration
// gets a new storage. The destination key is not cleared between iterations, so later ones apply
// over what the earlier ones left there.
void StoreAndApplySubtree(benchmark::State& state) {
  win::testing::TestMachine machine;
  FillSource();
  double store_seconds = 0;
  double apply_seconds = 0;
  for (auto _ : state) {
    MemoryStorage storage;
    storage.Create();
    RegistryStorer storer(storage);
    StatusPtr status(new Status(0, 100));
    auto begin = std::chrono::steady_clock::now();
    if (!storer.StoreSubkeys(status, RegistryPath(kSource), false, std::string()))
      state.SkipWithError("storing failed");
    auto stored = std::chrono::steady_clock::now();
    // PauseTiming stops only the library's own clock. The two sums leave the reopening out by
    // themselves, since one ends at "stored" and the other starts at "reopened".
    state.PauseTiming();
    storage.Reopen();
    state.ResumeTiming();
    auto reopened = std::chrono::steady_clock::now();
    if (!storer.ApplySubkeys(status, RegistryPath(kSource), RegistryPath(kDestination), false,
                             false, std::nullopt)) {
      state.SkipWithError("applying failed");
    }
    auto applied = std::chrono::steady_clock::now();
    store_seconds += std::chrono::duration<double>(stored - begin).count();
    apply_seconds += std::chrono::duration<double>(applied - reopened).count();
  }
  // The seconds are summed over all iterations, so the value count is multiplied by their number:
  // three iterations that store for 1.5 seconds in total give 100,000 * 3 / 1.5 = 200,000 values
  // per second.
  const double runs = static_cast<double>(state.iterations());
  state.counters["stored values/s"] = kValues * runs / store_seconds;
  state.counters["applied values/s"] = kValues * runs / apply_seconds;
}

BENCHMARK(StoreAndApplySubtree)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
