// MapPath on a destination map of 200 mappings (drives, folders and script paths of several
// depths); reports paths mapped per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/accounts/client_path_map.h"
#include "platform/win/tests/test_machine.h"

namespace {

constexpr int kMappings = 200;

// Fills the map by hand instead of through Initialize, so its destinations do not depend on the
// machine's drives and folders.
PathMapPtr MakeMap() {
  ShareableReferenceCounterPtr<ClientPathMap> map(new ClientPathMap);
  auto add = [&](std::int32_t kind, std::int32_t id, const std::string& source,
                 const std::string& destination) {
    PathMappingPtr mapping(new PathMapping(kind, id));
    mapping->SetSourcePath(FilePath(source));
    mapping->SetDestinationPath(FilePath(destination));
    map->Add(mapping);
  };
  add(PathMapping::kDrive, 0, "C:\\", "C:\\");
  add(PathMapping::kDrive, 0, "D:\\", "E:\\");
  for (int i = 0; map->GetCount(true) < kMappings; ++i) {
    // For i = 187 this gives "Vendor 7\Product 187", the folder that holds the first path measured
    // below.
    const std::string folder =
        "C:\\Program Files\\Vendor " + std::to_string(i % 20) + "\\Product " + std::to_string(i);
    add(PathMapping::kScript, 0, folder, "E:\\Programs\\Product " + std::to_string(i));
  }
  // Must follow the last add: MapPath searches the quick search list, which this call builds.
  map->SetScriptContext(FilePath());
  return map;
}

void BM_MapPath(benchmark::State& state) {
  win::testing::TestMachine machine;
  const PathMapPtr map = MakeMap();
  // In order: below a script folder, exactly a script folder, on the remapped drive, on C: outside
  // the script folders, and a share that no mapping covers, which costs a walk through the whole
  // list.
  const std::vector<FilePath> paths = {
      FilePath("C:\\Program Files\\Vendor 7\\Product 187\\bin\\tool.exe"),
      FilePath("C:\\Program Files\\Vendor 3\\Product 3"),
      FilePath("D:\\Projects\\plan.txt"),
      FilePath("C:\\Documents and Settings\\Ann\\My Documents\\report.txt"),
      FilePath("\\\\server\\share\\file.txt"),
  };
  for (auto _ : state) {
    for (const FilePath& path : paths)
      benchmark::DoNotOptimize(map->MapPath(path, false, false, true));
  }
  // Five paths are mapped per iteration, so the rate counts paths.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}
BENCHMARK(BM_MapPath);

}  // namespace
