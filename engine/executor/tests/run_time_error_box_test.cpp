// The run-time error box on a machine whose options ask for it: shown once per script state.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/request/option_names.h"
#include "engine/testing/engine_machine_test.h"
#include "engine/testing/recording_log.h"
#include "platform/res/afx_resource.h"
#include "platform/ui/app.h"
#include "platform/ui/gui.h"
#include "platform/ui/responder.h"
#include "platform/win/library.h"
#include "shared/ui/quor_dialog.h"

namespace {

class RunTimeErrorBoxTest : public engine_testing::EngineMachineTest {
 protected:
  void SetUp() override {
    EngineMachineTest::SetUp();
    ui::EnsureGui();
    ui::Responder::Instance().Reset();
    resources_ = win::LoadLibrary(
        (std::string("Z:") + VRNL_COMPONENTS_DIR + "/KYVEngineResource.dll").c_str());
    ASSERT_TRUE(resources_);
    mfc::AfxSetResourceHandle(resources_);
    // Boxes must not be suppressed here, since the test counts what the Responder was shown.
    QuorDialog::SetQuiet(false);
    ExecutorLogs::SetLog(ExecutorLogs::kEventLog, &event_log_);
  }
  void TearDown() override {
    // The log is a member of the fixture, so it is detached before it is destroyed. The resource
    // handle is likewise cleared before its library is freed.
    ExecutorLogs::SetLog(ExecutorLogs::kEventLog, nullptr);
    ui::ProcessPendingEvents();
    mfc::AfxSetResourceHandle(nullptr);
    win::FreeLibrary(resources_);
    EngineMachineTest::TearDown();
  }

  win::HMODULE resources_ = nullptr;
  RecordingLog event_log_;
};

TEST_F(RunTimeErrorBoxTest, ThreeErrorsShowOneBoxWhenTheOptionAsks) {
  for (bool display : {true, false}) {
    SCOPED_TRACE(display);
    ui::Responder::Instance().Reset();
    ASSERT_TRUE(Manager().SetBoolOption(option_names::kDisplayRuntimeErrorMessage, display, true));
    // Each round gets its own executor and so a new script state; the box is limited per state,
    // and a shared one would carry the first round's box into the second.
    ExecutorThread executor(1001);
    for (const char* information : {"first", "second", "third"})
      executor.GetScriptState().RecordRunTimeError(8, information);
    const auto shown = ui::Responder::Instance().Shown();
    ASSERT_EQ(shown.size(), display ? 1u : 0u);
    if (display) {
      // The box carries the first error's information; the second and third only reach the log.
      EXPECT_EQ(shown[0].text, "Exitedfirst");
    }
    // Three errors give six entries, two for each, whether or not a box was shown. Clearing the
    // log lets the second round count from zero.
    EXPECT_EQ(event_log_.entries().size(), 6u);
    event_log_.Clear();
  }
}

}  // namespace
