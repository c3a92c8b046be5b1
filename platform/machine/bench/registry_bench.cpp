// What a capture or an apply costs in the registry: values written one by one through the Win32
// calls (each one journaled for the other processes), read back, and folded into the hive file.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/machine/machine_registry.h"
#include "platform/machine/machine_setup.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/tests/test_machine.h"

namespace {

// A whole machine of its own, named BENCH-PC with the user Ann.
class BenchMachine : public win::testing::TestMachine {
 public:
  BenchMachine() : TestMachine({machine::OsVersion::kWinXp, "BENCH-PC", "Ann", ""}) {}
};

win::HKEY OpenKey(const char* path) {
  win::HKEY key = nullptr;
  win::RegCreateKeyEx(win::HKEY_CURRENT_USER, path, 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr,
                      &key, nullptr);
  return key;
}

void BM_SetValue(benchmark::State& state) {
  BenchMachine machine;
  win::HKEY key = OpenKey("Software\\Bench");
  std::size_t i = 0;
  const char data[] = "C:\\Documents and Settings\\Ann\\My Documents\\report.txt";
  for (auto _ : state) {
    std::string name = "Value" + std::to_string(i++ % 100000);
    benchmark::DoNotOptimize(win::RegSetValueEx(
        key, name.c_str(), 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(data), sizeof data));
  }
  win::RegCloseKey(key);
}
BENCHMARK(BM_SetValue);

void BM_QueryValue(benchmark::State& state) {
  BenchMachine machine;
  win::HKEY key = OpenKey("Software\\Bench");
  for (int i = 0; i < 1000; ++i) {
    std::string name = "Value" + std::to_string(i);
    win::DWORD number = static_cast<win::DWORD>(i);
    win::RegSetValueEx(key, name.c_str(), 0, win::REG_DWORD,
                       reinterpret_cast<const win::BYTE*>(&number), 4);
  }
  std::size_t i = 0;
  for (auto _ : state) {
    std::string name = "Value" + std::to_string(i++ % 1000);
    win::DWORD number = 0, size = 4;
    benchmark::DoNotOptimize(win::RegQueryValueEx(key, name.c_str(), nullptr, nullptr,
                                                  reinterpret_cast<win::BYTE*>(&number), &size));
  }
  win::RegCloseKey(key);
}
BENCHMARK(BM_QueryValue);

// Deleting state.range(0) values of one key in the order they were set, as an undo does.
void BM_DeleteValues(benchmark::State& state) {
  BenchMachine machine;
  win::HKEY key = OpenKey("Software\\Bench");
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < state.range(0); ++i) {
      std::string name = "Value" + std::to_string(i);
      win::RegSetValueEx(key, name.c_str(), 0, win::REG_SZ,
                         reinterpret_cast<const win::BYTE*>("some text"), 10);
    }
    state.ResumeTiming();
    for (int i = 0; i < state.range(0); ++i) {
      std::string name = "Value" + std::to_string(i);
      benchmark::DoNotOptimize(win::RegDeleteValue(key, name.c_str()));
    }
  }
  win::RegCloseKey(key);
}
BENCHMARK(BM_DeleteValues)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Enumerating HKEY_CLASSES_ROOT, which merges the machine's and the user's classes.
void BM_EnumClassesRoot(benchmark::State& state) {
  BenchMachine machine;
  for (int i = 0; i < state.range(0); ++i) {
    std::string name = "Software\\Classes\\.ext" + std::to_string(i);
    win::HKEY key = nullptr;
    win::RegCreateKeyEx(i % 10 ? win::HKEY_LOCAL_MACHINE : win::HKEY_CURRENT_USER, name.c_str(), 0,
                        nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr);
    win::RegCloseKey(key);
  }
  for (auto _ : state) {
    char name[256];
    win::DWORD count = 0;
    while (true) {
      win::DWORD length = sizeof name;
      if (win::RegEnumKeyEx(win::HKEY_CLASSES_ROOT, count, name, &length, nullptr, nullptr, nullptr,
                            nullptr) != win::ERROR_SUCCESS)
        break;
      ++count;
    }
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_EnumClassesRoot)->Arg(5000)->Unit(benchmark::kMillisecond);

// Folding a hive of state.range(0) values spread over keys of 100 values.
void BM_FlushHive(benchmark::State& state) {
  BenchMachine machine;
  for (int i = 0; i < state.range(0); ++i) {
    std::string path = "Software\\Bench\\Key" + std::to_string(i / 100);
    win::HKEY key = OpenKey(path.c_str());
    std::string name = "Value" + std::to_string(i);
    win::RegSetValueEx(key, name.c_str(), 0, win::REG_SZ,
                       reinterpret_cast<const win::BYTE*>("some text"), 10);
    win::RegCloseKey(key);
  }
  win::HKEY key = OpenKey("Software\\Bench");
  for (auto _ : state) {
    state.PauseTiming();
    win::RegSetValueEx(key, "Touch", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>("x"), 2);
    state.ResumeTiming();
    benchmark::DoNotOptimize(win::RegFlushKey(key));
  }
  win::RegCloseKey(key);
}
BENCHMARK(BM_FlushHive)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
