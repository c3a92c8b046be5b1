// A new sample machine for each test, with one COM server registered by its own
// DllRegisterServer.
#ifndef SERVERS_TESTING_SERVER_MACHINE_TEST_H_
#define SERVERS_TESTING_SERVER_MACHINE_TEST_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

#include "platform/com/runtime.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/win/library.h"

namespace server_testing {

class ServerMachineTest : public ::testing::Test {
 protected:
  // The machine, of `traits`, is made in a temporary folder named from `folder_prefix` and the
  // test; `server` is the file name of the server in the build's Components folder.
  ServerMachineTest(std::string folder_prefix,
                    std::string server,
                    machine::MachineTraits traits = machine::MachineTraits{})
      : folder_prefix_(std::move(folder_prefix)),
        server_(std::move(server)),
        traits_(std::move(traits)) {}

  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           (folder_prefix_ + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    machine::CreateMachine(dir_, traits_);
    machine::SetCurrentRoot(dir_);
    ASSERT_EQ(win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED), win::S_OK);
    RegisterServer(server_);
  }
  void TearDown() override {
    win::CoUninitialize();
    std::filesystem::remove_all(dir_);
  }

  // Registers one more server of the Components folder by its own DllRegisterServer.
  static void RegisterServer(const std::string& server) {
    const std::string path = "Z:" VRNL_BINARY_DIR "/bin/Components/" + server;
    win::HMODULE module = win::LoadLibrary(path.c_str());
    ASSERT_TRUE(module);
    auto register_server = reinterpret_cast<win::DllRegisterServerFunction>(
        win::GetProcAddress(module, "DllRegisterServer"));
    ASSERT_TRUE(register_server);
    ASSERT_EQ(register_server(), win::S_OK);
  }

  std::filesystem::path dir_;

 private:
  std::string folder_prefix_;
  std::string server_;
  machine::MachineTraits traits_;
};

}  // namespace server_testing

#endif  // SERVERS_TESTING_SERVER_MACHINE_TEST_H_
