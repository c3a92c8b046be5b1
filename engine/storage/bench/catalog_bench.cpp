// Adds 1,000,000 records under 10,000 containers (100 groups of 100 containers, 100 records each)
// to a value catalog and to a file catalog, then finds every one of them again.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/storage/file_catalog.h"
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

std::string FolderPath(int group, int folder) {
  char text[48];
  std::snprintf(text, sizeof text, "C:\\Bench\\G%03d\\F%03d", group, folder);
  return text;
}

std::string FileName(int file) {
  char text[16];
  std::snprintf(text, sizeof text, "File%03d.dat", file);
  return text;
}

void Fill(FileCatalog& catalog) {
  for (int group = 0; group < kGroups; ++group) {
    for (int folder = 0; folder < kKeysPerGroup; ++folder) {
      FilePath path(FolderPath(group, folder));
      for (int file = 0; file < kValuesPerKey; ++file) {
        std::string name = FileName(file);
        catalog.Add(path, FileKYV(name, 0x21, FileKYV::kFile, 0x20, name));
      }
    }
  }
}

std::unique_ptr<FileCatalog> NewFileCatalog() {
  auto catalog = std::make_unique<FileCatalog>(nullptr, true);
  catalog->Create(FileKYV("<root>", 0x0D000000));
  return catalog;
}

void BM_AddFileRecords(benchmark::State& state) {
  for (auto _ : state) {
    auto catalog = NewFileCatalog();
    Fill(*catalog);
    benchmark::DoNotOptimize(catalog->GetStore().GetIndexFile().GetLength());
    catalog.release()->RemoveReference();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// Each file by its whole path, as the file storer and the filters look files up.
void BM_FindFileRecordsByPath(benchmark::State& state) {
  auto catalog = NewFileCatalog();
  Fill(*catalog);
  for (auto _ : state) {
    int found = 0;
    for (int group = 0; group < kGroups; ++group) {
      for (int folder = 0; folder < kKeysPerGroup; ++folder) {
        std::string path = FolderPath(group, folder) + "\\";
        for (int file = 0; file < kValuesPerKey; ++file)
          found +=
              catalog->FindPosition(FilePath(path + FileName(file)), 1, false, false).IsValid();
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
BENCHMARK(BM_AddFileRecords)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FindFileRecordsByPath)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
