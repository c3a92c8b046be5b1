// The executor's tests run as the engine's program on each test's machine, so that KYVSecurity
// finds its approvals beside the program, as it does in an installation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (!std::getenv("VRNL_EXECUTOR_TEST_HOST")) {
    ::setenv("VRNL_EXECUTOR_TEST_HOST", "1", 1);
    ::setenv("VRNL_IMAGE", "C:\\Program Files\\Varnell Tan\\VarnellTanPro.exe", 1);
    ::execv("/proc/self/exe", argv);
    return 127;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
