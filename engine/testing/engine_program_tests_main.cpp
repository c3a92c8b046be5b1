// Engine tests that run scripts run as the engine's program on each test's machine, so that
// KYVSecurity keeps its approvals beside the program on that machine, as it does in an
// installation, and never in a file that tests running at the same time share.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (!std::getenv("VRNL_ENGINE_TEST_HOST")) {
    ::setenv("VRNL_ENGINE_TEST_HOST", "1", 1);
    ::setenv("VRNL_IMAGE", "C:\\Program Files\\Varnell Tan\\VarnellTanPro.exe", 1);
    ::execv("/proc/self/exe", argv);
    return 127;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
