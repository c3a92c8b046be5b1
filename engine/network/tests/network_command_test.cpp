// Network commands: the five ways of notifying, waiting on them, and the network version.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "engine/network/network_command.h"
#include "engine/network/network_globals.h"
#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/message.h"
#include "platform/win/sync.h"
#include "platform/win/waitable.h"
#include "platform/win/window.h"
#include "shared/process/status.h"

namespace {

// Exercises NetworkCommand with real targets: a window, an event, a flag, a Status and a callback
// object. Most tests notify through a command or a copy of it, then check the target and what Wait
// leaves behind. The window form needs its messages pumped by the test, while the flag and status
// waits are also ended from a second thread. The last test works on the network option, which
// outlives the call that sets it, and therefore puts it back.
TEST(NetworkCommandTest, Validity) {
  bool flag = true;
  Status status(0, 100);
  win::HWND window = reinterpret_cast<win::HWND>(0x10);
  struct Case {
    const char* what;
    NetworkCommand command;
    bool valid;
  } cases[] = {
      {"none", NetworkCommand(), false},
      {"message without a window", NetworkCommand(nullptr, 1445), false},
      {"message 0", NetworkCommand(window, 0), false},
      {"message", NetworkCommand(window, 1445), true},
      {"event", NetworkCommand(static_cast<win::HANDLE>(nullptr)), false},
      {"flag", NetworkCommand(&flag), true},
      {"status", NetworkCommand(&status), true},
      {"no object", NetworkCommand(static_cast<ICallBack*>(nullptr)), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.command.IsValid(), c.valid) << c.what;
  EXPECT_FALSE(flag);  // the flag command clears its flag
}

TEST(NetworkCommandTest, CopiesShareTheTargetAndKeepTheSerialNumber) {
  bool flag = false;
  NetworkCommand command(&flag);
  NetworkCommand other(&flag);
  // Two commands on the same target still get different numbers, so a number identifies the
  // command and not what it points to.
  EXPECT_NE(other.GetSerialNumber(), command.GetSerialNumber());
  NetworkCommand copy = command;
  EXPECT_EQ(copy.GetSerialNumber(), command.GetSerialNumber());
  copy.Notify(0);
  EXPECT_TRUE(flag);
  // The copy has already set the shared flag, so this wait returns at once. It also clears the
  // flag, which leaves the command ready for another round.
  EXPECT_TRUE(command.Wait());
  EXPECT_FALSE(flag);
}

win::LRESULT RecordMessage(win::HWND window,
                           win::UINT message,
                           win::WPARAM wparam,
                           win::LPARAM lparam) {
  if (message == 1445) {
    // The user data holds the address of the test's own variable, so it must be set before the
    // message is dispatched. A nonzero wparam is recorded as -1, which makes the test's comparison
    // fail.
    auto* seen = reinterpret_cast<win::LPARAM*>(win::GetWindowLongPtr(window, win::GWLP_USERDATA));
    *seen = wparam == 0 ? lparam : -1;
    return 0;
  }
  return win::DefWindowProc(window, message, wparam, lparam);
}

TEST(NetworkCommandTest, EachKindNotifiesItsOwnWay) {
  win::WNDCLASS window_class{};
  window_class.lpfnWndProc = RecordMessage;
  window_class.lpszClassName = "NetworkCommandTestWindow";
  win::RegisterClass(&window_class);
  win::HWND window = win::CreateWindowEx(0, "NetworkCommandTestWindow", "", 0, 0, 0, 0, 0,
                                         win::HWND_MESSAGE, nullptr, nullptr, nullptr);
  win::LPARAM seen = 0;
  win::SetWindowLongPtr(window, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(&seen));
  NetworkCommand(window, 1445).Notify(static_cast<win::LONG_PTR>(0x12345678));
  win::MSG message;
  // PeekMessage returns when the queue is empty, so a message that was not posted fails the check
  // below instead of blocking the test.
  while (win::PeekMessage(&message, nullptr, 0, 0, win::PM_REMOVE))
    win::DispatchMessage(&message);
  EXPECT_EQ(seen, 0x12345678);
  win::DestroyWindow(window);

  // The event is created already signalled. The timeout two lines down therefore shows that
  // building the command resets it.
  win::HANDLE event = win::CreateEvent(nullptr, win::TRUE, win::TRUE, nullptr);
  NetworkCommand event_command(event);
  EXPECT_EQ(win::WaitForSingleObject(event, 0), win::WAIT_TIMEOUT);
  event_command.Notify(0);
  EXPECT_TRUE(event_command.Wait());
  win::CloseHandle(event);

  struct Called : ICallBack {
    void CallBack(win::LONG_PTR value) override { argument = value; }
    win::LONG_PTR argument = 0;
  } called;
  NetworkCommand(&called).Notify(static_cast<win::LONG_PTR>(77));
  EXPECT_EQ(called.argument, 77);
}

TEST(NetworkCommandTest, FlagAndStatusWaitsEndWhenAnotherThreadNotifies) {
  bool flag = false;
  NetworkCommand flag_command(&flag);
  // The thread notifies through its own copy, which reaches the same flag.
  std::thread setter([copy = flag_command]() mutable { copy.Notify(0); });
  EXPECT_TRUE(flag_command.Wait());
  setter.join();
  EXPECT_FALSE(flag);

  Status status(0, 100);
  NetworkCommand status_command(&status);
  std::thread finisher([copy = status_command]() mutable { copy.Notify(0); });
  EXPECT_TRUE(status_command.Wait());
  finisher.join();
  // The wait takes the finished mark back off the status, just as it clears a flag.
  EXPECT_FALSE(status.IsFinished());
}

TEST(NetworkCommandTest, AStatusWaitEndsAtQuitAndLeavesTheQuitForTheLoop) {
  Status status(0, 100);
  // The quit is queued on this thread before the wait starts, so the wait meets it although
  // nothing notifies the status.
  win::PostQuitMessage(3);
  EXPECT_FALSE(NetworkCommand(&status).Wait());
  EXPECT_TRUE(status.IsCancelled());
  win::MSG message;
  EXPECT_EQ(win::GetMessage(&message, nullptr, 0, 0), 0);
  EXPECT_EQ(message.message, win::WM_QUIT);
  EXPECT_EQ(message.wParam, 3u);
}

TEST(NetworkGlobalsTest, TheNetworkVersionFollowsTheOption) {
  EXPECT_EQ(GetNetworkVersion(), 12294);
  // The option is added to the base of 12294: 3 gives 12297, and 0x10005 cut to 16 bits is 5,
  // giving 12299.
  SetNetworkVersion(3);
  EXPECT_EQ(GetNetworkVersion(), 12297);
  SetNetworkVersion(0x10005);  // kept as 16 bits
  EXPECT_EQ(GetNetworkVersion(), 12299);
  // Restores the option, since the value would otherwise carry over into later tests of the same
  // process.
  SetNetworkVersion(0);
  EXPECT_TRUE(InitializeSockets());
}

}  // namespace
