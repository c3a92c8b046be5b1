#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/ui/gui.h"
#include "platform/win/tests/process_threads.h"

namespace ui {
namespace {

// A program whose GUI is first used off its main thread gets a GUI thread of the layer's own;
// EndGui ends that thread before the program returns, so it does not run on while the statics are
// destroyed. Run in a fresh process, where no test has made the main thread the GUI thread.
TEST(GuiEndTest, EndGuiReturnsOnceTheGuiThreadOfTheLayerHasEnded) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto started_and_ended = [] {
    win::DWORD gui = 0;
    std::thread([&] { gui = EnsureGui(); }).join();
    const bool ran = gui != 0 && win::testing::ProcessThreads().count(std::to_string(gui)) != 0 &&
                     !IsGuiThread();
    EndGui();
    return ran && win::testing::ThreadsLeave({std::to_string(gui)});
  };
  EXPECT_EXIT(std::_Exit(started_and_ended() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ui
