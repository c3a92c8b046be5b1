// What the wizard's tests against the real engine share: one program runs itself once per sample
// machine, each run playing one side (a test of its own that runs only when the starter names
// it), and a side waits for the end of a migration through the engine's status. Sides that run
// at the same time keep in step through their standard streams: a side prints marker lines and
// reads the starter's instructions from its input.
#ifndef WIZARD_TESTING_REAL_ENGINE_SIDE_H_
#define WIZARD_TESTING_REAL_ENGINE_SIDE_H_

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "engine/testing/program_run.h"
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

// A side's line to its starter: markers printed on the side's output, each on a line of its own
// after kMarker, and instructions read from its input a line at a time, without blocking longer
// than asked, so that the side goes on pumping its windows' messages between reads.
class StarterLine {
 public:
  static constexpr char kMarker[] = "side: ";

  static void Tell(const std::string& marker) {
    std::printf("%s%s\n", kMarker, marker.c_str());
    std::fflush(stdout);
  }
  // The next instruction when a whole line came within `wait`; none when it did not, or when
  // the input has ended.
  std::optional<std::string> Read(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      const std::size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
      }
      if (ended_)
        return std::nullopt;
      // What is there already is read even when the time is up.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd ready{STDIN_FILENO, POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0))) <= 0)
        return std::nullopt;
      char buffer[256];
      const ssize_t read = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (read <= 0)
        ended_ = true;
      else
        pending_.append(buffer, static_cast<std::size_t>(read));
    }
  }
  bool Ended() const { return ended_; }

 private:
  std::string pending_;
  bool ended_ = false;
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
    ExpectRan(RunSide(Source(), "Source"));
    const std::filesystem::path file = DriveCPath(Source(), written);
    ASSERT_TRUE(std::filesystem::exists(file));

    std::filesystem::copy_file(file, DriveCPath(Destination(), applied));
    ExpectRan(RunSide(Destination(), "Destination"));
  }

  // The side run on `machine` to its end; `environment` holds further VAR=value words.
  engine_testing::ProgramOutcome RunSide(const std::filesystem::path& machine,
                                         const std::string& side,
                                         const std::string& environment = std::string()) const {
    return engine_testing::RunShell(SideCommand(machine, side, environment));
  }
  // The side started on `machine` and left running: the test reads its markers and writes its
  // instructions.
  std::unique_ptr<engine_testing::ProgramRun> StartSide(const std::filesystem::path& machine,
                                                        const std::string& side) const {
    return std::make_unique<engine_testing::ProgramRun>(SideCommand(machine, side, std::string()));
  }
  // The side ran, and it ran as the side (not skipped).
  static void ExpectRan(const engine_testing::ProgramOutcome& outcome) {
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(outcome.output.find("[  SKIPPED ]"), std::string::npos) << outcome.output;
  }

  // Ports of this test process's own for the engines of a Real-Time migration, never the
  // defaults, so that tests running at the same time do not meet.
  static int TcpPort() { return 31000 + static_cast<int>(::getpid() % 1000) * 2; }

 private:
  std::string SideCommand(const std::filesystem::path& machine,
                          const std::string& side,
                          const std::string& environment) const {
    using engine_testing::ShellQuoted;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return std::string(side_variable_) + "=" + side + " " + environment +
           " VRNL_MACHINE=" + ShellQuoted(machine.string()) + " VRNL_IMAGE=" +
           ShellQuoted(std::string(engine_testing::kEngineFolder) + "\\VarnellTanPro.exe") +
           " exec " + ShellQuoted(self.string()) + " --gtest_filter=" + side_fixture_ + "." + side;
  }

  const char* side_variable_;
  const char* side_fixture_;
};

}  // namespace wizard_testing

#endif  // WIZARD_TESTING_REAL_ENGINE_SIDE_H_
