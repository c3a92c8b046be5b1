// DynamicInstall created through COM in this process: the arguments it refuses, one operation at
// a time, and a Wait that ends on Cancel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "deploy/remotesetup/remote_setup_interfaces.h"
#include "platform/com/bstr.h"
#include "platform/com/event_sink.h"
#include "platform/com/runtime.h"
#include "platform/machine/machine_setup.h"
#include "platform/win/tests/test_machine.h"

namespace {

namespace fs = std::filesystem;

// Varies with the process id so that parallel runs rarely share a port: id 12345 gives 26000 + 345
// = 26345. The highest value, 29999, still fits a signed 16-bit SHORT.
win::SHORT Port() {
  return static_cast<win::SHORT>(26000 + ::getpid() % 4000);
}

// Gives each test a fresh machine with the component registered, an installer object and a sink
// that collects its state events in order.
class DynamicInstallTest : public ::testing::Test {
 protected:
  DynamicInstallTest() : machine_(machine::MachineTraits{}) {
    const std::string command = "VRNL_MACHINE='" + machine_.root().string() +
                                "' '" VRNL_BIN_DIR "/regsvr32' /s 'Z:" VRNL_COMPONENTS_DIR
                                "/RemoteSetupImpl.dll'";
    // Registration has to precede CoCreateInstance, which finds the DLL through the machine's
    // registry.
    EXPECT_EQ(std::system(command.c_str()), 0);
    // In the multithreaded apartment, events can arrive on another thread without this one pumping
    // messages, hence the mutex around states_.
    win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED);
    EXPECT_EQ(win::CoCreateInstance(CLSID_DynamicInstall, nullptr, win::CLSCTX_INPROC_SERVER,
                                    IDynamicInstall::kIid, installer_.ReleaseAndGetVoidAddressOf()),
              win::S_OK);
    sink_ = win::EventSink::Create(
        _IDynamicInstallEvents::kIid, [this](win::DISPID id, win::DISPPARAMS* params) {
          ASSERT_EQ(id, kStateUpdateEvent);
          ASSERT_EQ(params->cArgs, 2u);
          std::lock_guard lock(mutex_);
          // Dispatch arguments are stored last first, so the state is at index 1 and the error at
          // index 0: a finish with error 995 arrives as rgvarg[1] = 4, rgvarg[0] = 995 and is kept
          // as {4, 995}.
          states_.emplace_back(params->rgvarg[1].lVal, params->rgvarg[0].lVal);
          changed_.notify_all();
        });
    win::AdviseSink(installer_.Get(), sink_.Get(), _IDynamicInstallEvents::kIid, &cookie_);
    // Makes the launch path used by the tests valid, so that Connect can be refused for other
    // reasons.
    machine_.WriteFile(machine_.c() / "Setup" / "Setup.exe", "setup");
  }
  ~DynamicInstallTest() override {
    // The sink is disconnected first, as its callback uses members of this fixture; the installer
    // is released before COM is shut down.
    win::UnadviseSink(installer_.Get(), _IDynamicInstallEvents::kIid, cookie_);
    installer_ = nullptr;
    win::CoUninitialize();
  }

  // Waits (ten seconds at most) until `count` states were reported; the states.
  std::vector<std::pair<int, int>> States(std::size_t count) {
    std::unique_lock lock(mutex_);
    // A timeout is not an error here: the shorter list is returned and the caller's comparison
    // shows what is missing.
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return states_.size() >= count; });
    return states_;
  }
  // A BSTR argument, freed with the test.
  win::BSTR Text(const std::string& text) {
    texts_.emplace_back(win::AnsiToBstr(text));
    return texts_.back().Get();
  }
  win::LONG IsFinished() {
    // Starts at a value that is neither 0 nor 1, so a call that leaves it untouched is noticed.
    win::LONG finished = -1;
    EXPECT_EQ(installer_->IsFinished(&finished), win::S_OK);
    return finished;
  }

  win::testing::TestMachine machine_;
  win::ComPtr<IDynamicInstall> installer_;
  win::ComPtr<win::EventSink> sink_;
  win::DWORD cookie_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Pairs of state and error, appended under mutex_ by the sink.
  std::vector<std::pair<int, int>> states_;
  std::vector<win::UniqueBstr> texts_;
};

TEST_F(DynamicInstallTest, ConnectRefusesBadArgumentsBeforeItStarts) {
  struct Case {
    const char* address;
    const char* launch_file;
  };
  // Each case spoils one argument and keeps the other valid: five bad addresses with an existing
  // file, then a missing file, a folder and an empty path with a good address.
  for (const Case& c :
       {Case{"", "C:\\Setup\\Setup.exe"}, Case{"127.0.0.1:80", "C:\\Setup\\Setup.exe"},
        Case{"host name", "C:\\Setup\\Setup.exe"}, Case{"-host", "C:\\Setup\\Setup.exe"},
        Case{"1.2.3.999", "C:\\Setup\\Setup.exe"}, Case{"127.0.0.1", "C:\\Setup\\Missing.exe"},
        Case{"127.0.0.1", "C:\\Setup"}, Case{"127.0.0.1", ""}}) {
    SCOPED_TRACE(std::string(c.address) + " " + c.launch_file);
    win::LONG last_error = -1;
    EXPECT_EQ(installer_->Connect(Port(), 0x4000, Text(c.address), Text(c.launch_file), Text("x"),
                                  &last_error),
              win::E_INVALIDARG);
    // The refusal is given twice, as the return value and through last_error.
    EXPECT_EQ(last_error, win::E_INVALIDARG);
  }
  // Without a place for last_error even good arguments are refused.
  EXPECT_EQ(installer_->Connect(Port(), 0x4000, Text("127.0.0.1"), Text("C:\\Setup\\Setup.exe"),
                                Text("x"), nullptr),
            win::E_INVALIDARG);
  EXPECT_EQ(installer_->Wait(Port(), 0x4000, nullptr), win::E_INVALIDARG);
  EXPECT_EQ(installer_->IsFinished(nullptr), win::E_INVALIDARG);
  // The refused calls must leave the object idle and raise no event.
  EXPECT_EQ(IsFinished(), 1);
  EXPECT_TRUE(states_.empty());
}

TEST_F(DynamicInstallTest, OneOperationAtATimeAndAWaitEndsOnCancel) {
  EXPECT_EQ(IsFinished(), 1);
  win::LONG last_error = -1;
  ASSERT_EQ(installer_->Wait(Port(), 0x4000, &last_error), win::S_OK);
  EXPECT_EQ(last_error, 0);
  // Waiting for the first event makes sure the operation is under way before the busy checks.
  EXPECT_EQ(States(1), (std::vector<std::pair<int, int>>{{0, 0}}));
  EXPECT_EQ(IsFinished(), 0);

  // Reset, since the accepted Wait left 0 there.
  last_error = -1;
  EXPECT_EQ(installer_->Wait(Port(), 0x4000, &last_error), win::E_ACCESSDENIED);
  EXPECT_EQ(last_error, win::E_ACCESSDENIED);
  EXPECT_EQ(installer_->Connect(Port(), 0x4000, Text("localhost"), Text("C:\\Setup\\Setup.exe"),
                                Text("x"), &last_error),
            win::E_ACCESSDENIED);

  EXPECT_EQ(installer_->Cancel(), win::S_OK);
  // No client came, so the wait goes from waiting straight to finished, with no error.
  EXPECT_EQ(States(2), (std::vector<std::pair<int, int>>{{0, 0}, {4, 0}}));
  // The next operation is accepted once the finished one is gone: here nobody waits any more.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The finished event is sent before the operation marks its status finished, so the object may
  // still be busy for a moment after States(2) returns.
  while (IsFinished() != 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_EQ(IsFinished(), 1);
  // S_OK only says that the operation started. With nobody listening, the failure comes later as
  // an event.
  ASSERT_EQ(installer_->Connect(Port(), 0x4000, Text("localhost"), Text("C:\\Setup\\Setup.exe"),
                                Text("x"), &last_error),
            win::S_OK);
  // The list runs on over both operations: {0, 0} and {4, 0} from the wait, {1, 0} and {4, 995}
  // from the failed connect.
  EXPECT_EQ(States(4), (std::vector<std::pair<int, int>>{{0, 0}, {4, 0}, {1, 0}, {4, 995}}));
  // Cancel still returns S_OK after the operation has reported its end.
  EXPECT_EQ(installer_->Cancel(), win::S_OK);
}

}  // namespace
