// The fixture of the storing tests: the script machine with a source-side executor over a
// storage in memory, made the thread's executor, and the shortcut map's servers registered.
#ifndef ENGINE_EXECUTOR_TESTS_STORING_MACHINE_TEST_H_
#define ENGINE_EXECUTOR_TESTS_STORING_MACHINE_TEST_H_

#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/executor/tests/registry_machine_test.h"
#include "engine/executor/tests/script_machine_test.h"
#include "engine/testing/memory_storage.h"

class StoringMachineTest : public ScriptMachineTest {
 protected:
  void SetUp() override {
    ScriptMachineTest::SetUp();
    for (const char* server : {"KYVShortcutMap.dll", "TalvoraStatusImpl.dll", "VrnlShell.dll"})
      ASSERT_NO_FATAL_FAILURE(RegisterServer(server));
    ASSERT_NO_FATAL_FAILURE(registry_testing::StoreIntoMemory(executor_));
  }
  void TearDown() override {
    script_.Reset();
    ExecutorThreadManager::GetInstance().ClearExecutorThread();
    executor_.SetStorage(nullptr);
    ScriptMachineTest::TearDown();
  }

  MemoryStorage& Memory() { return static_cast<MemoryStorage&>(*executor_.GetStorage()); }

  ExecutorThread executor_{1};
  StatusPtr status_{new Status(0, 100)};
  win::ComPtr<kyvscript::IScript> script_;
};

#endif  // ENGINE_EXECUTOR_TESTS_STORING_MACHINE_TEST_H_
