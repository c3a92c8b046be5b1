// What the wizard's tests against the real engine share: one program runs itself once per sample
// machine, each run playing one side (a test of its own that runs only when the starter names
// it), and a side waits for the end of a migration through the engine's status.
#ifndef WIZARD_TESTING_REAL_ENGINE_SIDE_H_
#define WIZARD_TESTING_REAL_ENGINE_SIDE_H_

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

#include "engine/testing/sample_machines.h"
#include "platform/com/runtime.h"
#include "wizard/driver/status_handlers.h"

namespace wizard_testing {

// Signals the end of the status it is advised on.
class FinishSignal : public GenericStatusHandler {
 public:
  void OnFinishChange(bool finished) override {
    if (finished && !signalled_.exchange(true))
      finished_.set_value();
  }
  std::future<void> Finished() { return finished_.get_future(); }

 private:
  std::atomic<bool> signalled_{false};
  std::promise<void> finished_;
};

// A side test: skipped unless the environment variable `side_variable` names it, as the starter
// does on the side's machine; it runs in the multithreaded apartment.
class RealEngineSideTest : public ::testing::Test {
 protected:
  RealEngineSideTest(const char* side_variable, const char* starter)
      : side_variable_(side_variable), starter_(starter) {}

  void SetUp() override {
    const char* side = std::getenv(side_variable_);
    if (!side ||
        side != std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))
      GTEST_SKIP() << "runs on a sample machine, started by " << starter_;
    ASSERT_EQ(win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED), win::S_OK);
    initialized_ = true;
  }
  void TearDown() override {
    if (initialized_)
      win::CoUninitialize();
  }

  bool initialized() const { return initialized_; }

 private:
  const char* side_variable_;
  const char* starter_;
  bool initialized_ = false;
};

// The two-machine test that starts the sides: this program's side tests of `side_fixture`, named
// to them by `side_variable`, run on the sample machines as programs of the engine's folder.
class RealEngineTest : public engine_testing::SampleMachinesTest {
 protected:
  RealEngineTest(const char* side_variable, const char* side_fixture)
      : side_variable_(side_variable), side_fixture_(side_fixture) {}

  // On new machines: the side "Source" on source-xp, which writes the file `written`; that file
  // copied to `applied` on dest-xp; the side "Destination" there.
  void RunSourceThenDestination(const std::string& machines_prefix,
                                const std::string& written,
                                const std::string& applied) {
    using engine_testing::DriveCPath;
    ASSERT_TRUE(MakeMachines(machines_prefix));
    const engine_testing::ProgramOutcome source = RunSide(Source(), "Source");
    ASSERT_EQ(source.status, 0) << source.output;
    ASSERT_EQ(source.output.find("[  SKIPPED ]"), std::string::npos) << source.output;
    const std::filesystem::path file = DriveCPath(Source(), written);
    ASSERT_TRUE(std::filesystem::exists(file));

    std::filesystem::copy_file(file, DriveCPath(Destination(), applied));
    const engine_testing::ProgramOutcome destination = RunSide(Destination(), "Destination");
    ASSERT_EQ(destination.status, 0) << destination.output;
    EXPECT_EQ(destination.output.find("[  SKIPPED ]"), std::string::npos) << destination.output;
  }

 private:
  engine_testing::ProgramOutcome RunSide(const std::filesystem::path& machine,
                                         const std::string& side) const {
    using engine_testing::ShellQuoted;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return engine_testing::RunShell(
        std::string(side_variable_) + "=" + side +
        " VRNL_MACHINE=" + ShellQuoted(machine.string()) + " VRNL_IMAGE=" +
        ShellQuoted(std::string(engine_testing::kEngineFolder) + "\\VarnellTanPro.exe") + " " +
        ShellQuoted(self.string()) + " --gtest_filter=" + side_fixture_ + "." + side);
  }

  const char* side_variable_;
  const char* side_fixture_;
};

}  // namespace wizard_testing

#endif  // WIZARD_TESTING_REAL_ENGINE_SIDE_H_
