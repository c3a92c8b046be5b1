// What the registry storer's tests share: a sample machine with a key holding values of every
// type and two levels of subkeys, a second user's hive to load under HKEY_USERS, and a
// source-side executor over a memory storage with its registry storer.
#ifndef ENGINE_EXECUTOR_TESTS_REGISTRY_MACHINE_TEST_H_
#define ENGINE_EXECUTOR_TESTS_REGISTRY_MACHINE_TEST_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/executor/registry_storer.h"
#include "engine/storage/value_catalog.h"
#include "engine/storage/value_kyv.h"
#include "engine/storage/value_path.h"
#include "engine/testing/engine_machine_test.h"
#include "engine/testing/memory_storage.h"
#include "engine/testing/recording_log.h"
#include "platform/res/afx_resource.h"
#include "platform/win/library.h"
#include "platform/win/registry.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"

namespace registry_testing {

inline constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;
inline constexpr char kBobRoot[] = "HKU\\Bob";
// The values FillApp gives the key itself.
inline constexpr std::uint32_t kAppValueCount = 6;

inline void SetValue(const std::string& key, const RegistryValue& value) {
  RegistryKey opened(key);
  ASSERT_TRUE(opened.Create()) << key;
  ASSERT_TRUE(opened.SetValue(value)) << key << " " << value.GetName();
}
inline void SetString(const std::string& key, const std::string& name, const std::string& text) {
  SetValue(key, RegistryValue(text, name, win::REG_SZ));
}
// The value's text, "<missing>" when it cannot be read.
inline std::string ReadString(const std::string& key, const std::string& name) {
  RegistryKey opened(key);
  if (!opened.Open(win::KEY_READ))
    return "<missing>";
  RegistryKey::ValueIterator found = opened.FindValue(name);
  return found.IsValid() ? found->GetString() : "<missing>";
}
inline bool DeleteKey(const std::string& path) {
  RegistryKey parent(RegistryPath(path).GetParent().GetString());
  return parent.Open(RegistryKey::kFullAccess) &&
         parent.DeleteSubKey(RegistryPath(path).GetLastComponent());
}
inline bool DeleteValue(const std::string& key, const std::string& name) {
  RegistryKey opened(key);
  return opened.Open(RegistryKey::kFullAccess) && opened.DeleteValue(name);
}
// The key's value names in the registry's order.
inline std::vector<std::string> ValueNames(const std::string& key) {
  std::vector<std::string> names;
  RegistryKey opened(key);
  if (!opened.Open(win::KEY_READ))
    return names;
  for (RegistryKey::ValueIterator value = opened.BeginValues(); value.IsValid(); ++value)
    names.push_back(value.GetCurrentName());
  return names;
}
// "HKLM\Software\Vendor\App" with a value of each type (created out of name order) and the
// subkeys Sub (Kept) and Sub\Deeper (Leaf).
inline void FillApp() {
  const std::string app = "HKLM\\Software\\Vendor\\App";
  SetString(app, "Text", "text");
  SetValue(app, RegistryValue("%SystemRoot%\\x", "Expand", win::REG_EXPAND_SZ));
  SetValue(app, RegistryValue(win::DWORD{4294967295u}, "Number"));
  const win::BYTE bytes[] = {0x0A, 0xFF};
  SetValue(app, RegistryValue(win::REG_BINARY, bytes, sizeof(bytes), "Binary"));
  const char multi[] = "one\0two\0";
  SetValue(app, RegistryValue(win::REG_MULTI_SZ, reinterpret_cast<const win::BYTE*>(multi),
                              sizeof(multi), "Multi"));
  SetString(app, "C:\\Tools\\a.exe", "tool");
  SetString(app + "\\Sub", "Kept", "kept");
  SetString(app + "\\Sub\\Deeper", "Leaf", "leaf");
}

// Gives the executor a new storage in memory.
inline void UseNewMemoryStorage(ExecutorThread& executor) {
  auto storage = std::make_unique<MemoryStorage>();
  ASSERT_TRUE(storage->Create());
  executor.SetStorage(std::move(storage));
}
// Makes the executor the thread's source-side executor over a new storage in memory.
inline void StoreIntoMemory(ExecutorThread& executor) {
  executor.SetFlag(ExecutorThread::kSourceSide, true);
  executor.SetFlag(ExecutorThread::kLocalStorage, true);
  ASSERT_NO_FATAL_FAILURE(UseNewMemoryStorage(executor));
  ExecutorThreadManager::GetInstance().SetExecutorThread(&executor);
}

class RegistryMachineTest : public engine_testing::EngineMachineTest {
 protected:
  void SetUp() override {
    EngineMachineTest::SetUp();
    resources_ = win::LoadLibrary(
        (std::string("Z:") + VRNL_COMPONENTS_DIR + "/KYVEngineResource.dll").c_str());
    ASSERT_TRUE(resources_);
    mfc::AfxSetResourceHandle(resources_);
    ExecutorLogs::SetLog(ExecutorLogs::kEventLog, &events_);
    ExecutorLogs::SetLog(ExecutorLogs::kDebugLog, &debug_);
    ASSERT_NO_FATAL_FAILURE(StoreIntoMemory(executor_));
  }
  void TearDown() override {
    ExecutorThreadManager::GetInstance().ClearExecutorThread();
    executor_.SetStorage(nullptr);
    if (hive_loaded_)
      RegistryKey(kBobRoot).UnloadHive();
    ExecutorLogs::SetLog(ExecutorLogs::kEventLog, nullptr);
    ExecutorLogs::SetLog(ExecutorLogs::kDebugLog, nullptr);
    mfc::AfxSetResourceHandle(nullptr);
    win::FreeLibrary(resources_);
    EngineMachineTest::TearDown();
  }

  RegistryStorer& Storer() { return *executor_.GetRegistryStorer(); }
  Storage& StorageOf() { return *executor_.GetStorage(); }
  MemoryStorage& Memory() { return static_cast<MemoryStorage&>(StorageOf()); }
  ShareableReferenceCounterPtr<ValueCatalog> Catalog() { return StorageOf().GetValueCatalog(); }

  // Marks the entry excluded before anything is stored, as an exclusion list does.
  void Exclude(const std::string& key, const std::string& name) {
    KYVChangeIteratorPtr change = StorageOf().AddIndex(KYVCatalog::kValueCatalog, ValuePath(key),
                                                       ValueKYV(name, KYV::kValue));
    ASSERT_TRUE(change && change->IsValid());
    change->Get().SetFlags(KYV::kExcluded, true);
  }
  // The names of the key's value entries in catalog order.
  std::vector<std::string> CatalogOrder(const std::string& key) {
    std::vector<std::string> names;
    KYVConstIteratorPtr entry = Catalog()->Find(ValuePath(key), 0, true, false);
    for (KYVConstIteratorPtr child = entry->GetChildren(); child->IsValid(); child->Next()) {
      if (child->Get().HasFlags(KYV::kValue))
        names.push_back(child->Get().GetName());
    }
    return names;
  }

  // A second user's hive, with Software\Bob (Name = "bob"), loaded as HKU\Bob.
  void LoadSecondUserHive() {
    SetString("HKLM\\Software\\BobHive\\Software\\Bob", "Name", "bob");
    RegistryKey hive("HKLM\\Software\\BobHive");
    ASSERT_TRUE(hive.Open(RegistryKey::kFullAccess));
    ASSERT_TRUE(hive.SaveHive("C:\\bob.dat"));
    ASSERT_TRUE(DeleteKey("HKLM\\Software\\BobHive"));
    ASSERT_TRUE(RegistryKey(kBobRoot).LoadHive("C:\\bob.dat"));
    hive_loaded_ = true;
  }

  // The flags of a key's or value's catalog entry; kNoEntry when there is none.
  std::uint32_t FlagsOf(const std::string& key) {
    KYVConstIteratorPtr entry = Catalog()->Find(ValuePath(key), 0, true, false);
    return entry && entry->IsValid() ? entry->Get().GetFlags() : kNoEntry;
  }
  std::uint32_t ValueFlagsOf(const std::string& key, const std::string& name) {
    KYVConstIteratorPtr entry = Catalog()->FindValue(ValuePath(key), name, true, false);
    return entry && entry->IsValid() ? entry->Get().GetFlags() : kNoEntry;
  }

  static int CountLines(const RecordingLog& log, const std::string& text) {
    int count = 0;
    for (const std::string& line : log.lines())
      count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
  }

  win::HMODULE resources_ = nullptr;
  RecordingLog events_;
  RecordingLog debug_;
  ExecutorThread executor_{1};
  StatusPtr status_{new Status(0, 100)};
  bool hive_loaded_ = false;
};

}  // namespace registry_testing

#endif  // ENGINE_EXECUTOR_TESTS_REGISTRY_MACHINE_TEST_H_
