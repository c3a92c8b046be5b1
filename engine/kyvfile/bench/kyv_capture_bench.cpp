// A generated tree of 100,000 files of mixed sizes (1 GB in all) captured from one machine root
// into an uncompressed KYV file and applied from it to another machine root, as a run stores and
// applies a file selection; next to `tar c` and `tar x` of the same tree in the same run. Each
// tar benchmark reports the KYV step's time over its own as "kyv_ratio". Times are by the wall
// clock. The machines live in the temporary folder (VRNL_BENCH_DIR puts them elsewhere);
// VRNL_BENCH_FILES and VRNL_BENCH_MB scale the tree down.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/accounts/path_map_manager.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/files/file_tree_manager.h"
#include "engine/kyvfile/load_kyv_process.h"
#include "engine/kyvfile/local_storage_parameters.h"
#include "engine/kyvfile/quor_box_file.h"
#include "engine/kyvfile/quor_file_storage.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/storage/file_catalog.h"
#include "platform/com/runtime.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/ui/gui.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "shared/files/component_folder_access.h"
#include "shared/paths/file_path.h"
#include "shared/process/auto_run_process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kTree[] = "C:\\Bench";
constexpr int kFilesPerFolder = 100;
constexpr int kFoldersPerGroup = 100;

std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text ? std::strtoull(text, nullptr, 10) : fallback;
}

// A machine root of its own with the suite's servers registered on it.
void MakeMachine(const fs::path& root) {
  fs::remove_all(root);
  machine::CreateMachine(root, machine::MachineTraits{});
  machine::SetCurrentRoot(root);
  Talvora::ComponentFolderAccess(FilePath("Z:" VRNL_COMPONENTS_DIR))
      .Register(false, Talvora::ComponentFolderAccess::kInProcess);
}

// The source and destination machines, the KYV file and the tar archive, and the tree, made once
// and removed when the program ends.
class Setting {
 public:
  static Setting& Get() {
    static Setting setting;
    return setting;
  }

  fs::path source, destination, tar_out, tar_file;
  std::string kyv_path;
  std::uint64_t files = 0, bytes = 0;
  double kyv_capture_seconds = 0, kyv_apply_seconds = 0;

 private:
  Setting() {
    if (const char* dir = std::getenv("VRNL_BENCH_DIR"))
      holder_ = dir;
    else
      holder_ = fs::temp_directory_path();
    holder_ /= "vrnl-kyv-capture-" + std::to_string(::getpid());
    fs::create_directories(holder_);
    source = holder_ / "source";
    destination = holder_ / "destination";
    tar_out = holder_ / "tar-out";
    tar_file = holder_ / "tree.tar";
    kyv_path = "Z:" + (holder_ / "tree.kyv").string();
    files = EnvNumber("VRNL_BENCH_FILES", 100000);
    bytes = EnvNumber("VRNL_BENCH_MB", 1024) << 20;

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ui::EnsureGui();
    win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED);
    MakeMachine(source);
    // The options file lies in the program folder of the source machine; the defaults shipped
    // beside the options server fill it.
    fs::create_directories(source / "drive_c" / "Program Files" / "Varnell Tan");
    win::HKEY key = nullptr;
    win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE,
                        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VarnellTan.exe",
                        0, nullptr, win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS, nullptr,
                        &key, nullptr);
    const std::string folder = "C:\\Program Files\\Varnell Tan";
    win::RegSetValueEx(key, "Path", 0, win::REG_SZ,
                       reinterpret_cast<const win::BYTE*>(folder.c_str()),
                       static_cast<win::DWORD>(folder.size() + 1));
    win::RegCloseKey(key);
    OptionsManager::Initialize();
    OptionsManager& options = *OptionsManager::GetInstance();
    options.SetIntOption(option_names::kCompressionUsage, 0, true);
    options.SetIntOption(option_names::kSpanningOption, LocalStorageParameters::kPlain, true);
    options.SetBoolOption(option_names::kCreateSelfExtractingKYVFile, false, true);
    win::SetCurrentDirectory("Z:" VRNL_BINARY_DIR "/bin");
    WriteTree(source / "drive_c" / "Bench");
  }
  ~Setting() {
    while (OptionsManager::GetInstance())
      OptionsManager::Uninitialize();
    std::error_code ignored;
    fs::remove_all(holder_, ignored);
  }

  // Sizes spread evenly over the logarithm from 64 bytes to 64 KB, scaled to the total; groups of
  // folders of a hundred files each.
  void WriteTree(const fs::path& top) {
    std::mt19937_64 random(20261218);
    std::uniform_real_distribution<double> exponent(std::log(64.0), std::log(65536.0));
    std::vector<double> sizes(files);
    double sum = 0;
    for (double& size : sizes)
      sum += size = std::exp(exponent(random));
    std::vector<char> noise(1 << 20);
    for (char& byte : noise)
      byte = static_cast<char>(random());
    for (std::uint64_t i = 0; i < files; ++i) {
      const std::uint64_t folder = i / kFilesPerFolder;
      const fs::path path = top / ("g" + std::to_string(folder / kFoldersPerGroup)) /
                            ("d" + std::to_string(folder)) / ("f" + std::to_string(i) + ".bin");
      if (i % kFilesPerFolder == 0)
        fs::create_directories(path.parent_path());
      const auto size = static_cast<std::size_t>(sizes[i] * static_cast<double>(bytes) / sum);
      std::ofstream(path, std::ios::binary)
          .write(noise.data() + (i * 4099) % (noise.size() - size), static_cast<long>(size));
    }
  }

  fs::path holder_;
};

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void Rates(benchmark::State& state) {
  const Setting& setting = Setting::Get();
  state.counters["files"] = static_cast<double>(setting.files);
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(setting.bytes) / 1e6, benchmark::Counter::kIsRate);
}

// The store of a run: a plain, uncompressed KYV file created, the tree selected and stored, the
// object boxes written and the file completed.
void BM_KYVCapture(benchmark::State& state) {
  Setting& setting = Setting::Get();
  for (auto _ : state) {
    machine::SetCurrentRoot(setting.source);
    const Clock::time_point start = Clock::now();
    ExecutorThread source(ExecutorThread::NextNumber());
    source.SetFlag(ExecutorThread::kSourceSide, true);
    source.SetFlag(ExecutorThread::kLocalStorage, true);
    source.SetStorage(std::make_unique<QuorFileStorage>(
        LocalStorageParameters(setting.kyv_path, 0, nullptr, LocalStorageParameters::kPlain,
                               EncryptedString(), "Bench", std::string())));
    ExecutorThreadManager::GetInstance().SetExecutorThread(&source);
    Storage& storage = *source.GetStorage();
    if (!storage.Create()) {
      state.SkipWithError("the KYV file cannot be created");
      break;
    }
    storage.ClearFlag8();
    source.GetFileCatalog()
        ->Find(FilePath(kTree), 0, true, false)
        ->GetChangeIterator()
        ->Get()
        .SetFlags(KYV::kSelected, true);
    StatusPtr status(new Status(0, 100));
    source.GetFileTreeManager().StoreFileTree(status);
    QuorBoxFile(storage).Write(source, StatusPtr(new Status(0, 100)));
    storage.Close();
    ExecutorThreadManager::GetInstance().ClearExecutorThread();
    setting.kyv_capture_seconds = SecondsSince(start);
    if (status->HasError())
      state.SkipWithError("the store failed");
  }
  Rates(state);
}

// The apply of a run on another machine: the file opened and loaded, the tree applied.
void BM_KYVApply(benchmark::State& state) {
  Setting& setting = Setting::Get();
  for (auto _ : state) {
    state.PauseTiming();
    MakeMachine(setting.destination);
    state.ResumeTiming();
    const Clock::time_point start = Clock::now();
    ExecutorThread destination(ExecutorThread::NextNumber());
    destination.SetFlag(ExecutorThread::kDestinationSide, true);
    destination.SetFlag(ExecutorThread::kLocalStorage, true);
    destination.SetFlag(ExecutorThread::kReadableLocal, true);
    destination.SetStorage(std::make_unique<QuorFileStorage>(LocalStorageParameters(
        setting.kyv_path, LocalStorageParameters::kReadMode, nullptr,
        LocalStorageParameters::kPlain, EncryptedString(), std::string(), std::string())));
    ExecutorThreadManager::GetInstance().SetExecutorThread(&destination);
    StatusPtr status(new Status(0, 100));
    LoadKYVProcess load(status, &destination, EncryptedString());
    if (!RunProcessToEnd(load)) {
      state.SkipWithError("the KYV file does not load");
      break;
    }
    destination.GetPathMapManager().GetPathMap(StatusPtr(), true);
    destination.GetFileTreeManager().ApplyFileTree(status);
    destination.GetStorage()->Close();
    ExecutorThreadManager::GetInstance().ClearExecutorThread();
    setting.kyv_apply_seconds = SecondsSince(start);
    if (status->HasError())
      state.SkipWithError("the apply failed");
  }
  Rates(state);
}

void RunTar(benchmark::State& state, const std::string& command, double kyv_seconds) {
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    if (std::system(command.c_str()) != 0)
      state.SkipWithError(command.c_str());
    state.counters["kyv_ratio"] = kyv_seconds / SecondsSince(start);
  }
  Rates(state);
}

void BM_TarCreate(benchmark::State& state) {
  const Setting& setting = Setting::Get();
  RunTar(state,
         "tar cf '" + setting.tar_file.string() + "' -C '" + (setting.source / "drive_c").string() +
             "' Bench",
         setting.kyv_capture_seconds);
}

void BM_TarExtract(benchmark::State& state) {
  const Setting& setting = Setting::Get();
  fs::remove_all(setting.tar_out);
  fs::create_directories(setting.tar_out);
  RunTar(state, "tar xf '" + setting.tar_file.string() + "' -C '" + setting.tar_out.string() + "'",
         setting.kyv_apply_seconds);
}

BENCHMARK(BM_KYVCapture)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_TarCreate)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_KYVApply)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_TarExtract)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
