#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/ui/gui.h"

namespace ui {
namespace {

// Whether the thread of host id `id` is in this process's list of threads.
bool Listed(win::DWORD id) {
  return std::filesystem::exists(std::filesystem::path("/proc/self/task") / std::to_string(id));
}

// A joined thread leaves the list a moment after its join: waits for that (ten seconds at most).
bool LeavesTheList(win::DWORD id) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Listed(id)) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A program whose GUI is first used off its main thread gets a GUI thread of the layer's own;
// EndGui ends that thread before the program returns, so it does not run on while the statics are
// destroyed. Run in a fresh process, where no test has made the main thread the GUI thread.
TEST(GuiEndTest, EndGuiReturnsOnceTheGuiThreadOfTheLayerHasEnded) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto started_and_ended = [] {
    win::DWORD gui = 0;
    std::thread([&] { gui = EnsureGui(); }).join();
    const bool ran = gui != 0 && Listed(gui) && !IsGuiThread();
    EndGui();
    return ran && LeavesTheList(gui);
  };
  EXPECT_EXIT(std::_Exit(started_and_ended() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ui
