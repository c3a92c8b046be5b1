// The fixture of the manager and command tests: a sample machine with the options manager, the
// GUI layer (for the file icons), the engine's texts and a source executor on it.
#ifndef ENGINE_SETTINGS_TESTS_SETTINGS_MACHINE_H_
#define ENGINE_SETTINGS_TESTS_SETTINGS_MACHINE_H_

#include <memory>
#include <string>

#include "engine/executor/executor_thread.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/testing/engine_machine_test.h"
#include "platform/res/afx_resource.h"
#include "platform/ui/gui.h"
#include "platform/win/library.h"

class SettingsMachineTest : public engine_testing::EngineMachineTest {
 protected:
  static void SetUpTestSuite() { ui::EnsureGui(); }

  void SetUp() override {
    EngineMachineTest::SetUp();
    resources_ = win::LoadLibrary(
        (std::string("Z:") + VRNL_COMPONENTS_DIR + "/KYVEngineResource.dll").c_str());
    ASSERT_TRUE(resources_);
    mfc::AfxSetResourceHandle(resources_);
    executor_ = std::make_unique<ExecutorThread>(1001);
    executor_->SetFlag(ExecutorThread::kSourceSide, true);
  }
  void TearDown() override {
    executor_.reset();
    mfc::AfxSetResourceHandle(nullptr);
    win::FreeLibrary(resources_);
    EngineMachineTest::TearDown();
  }

  SettingsTreeManager& TreeManager() { return executor_->GetSettingsTreeManager(); }
  SettingsTree& Tree(std::int32_t kind) { return *TreeManager().GetCurrentTree(kind); }

  std::unique_ptr<ExecutorThread> executor_;
  win::HMODULE resources_ = nullptr;
};

#endif  // ENGINE_SETTINGS_TESTS_SETTINGS_MACHINE_H_
