// A sample machine with the stand-in database-access server registered, whose registry a test
// fills from the text of a registry file, imported with the machine tool as a user would.
#ifndef ENGINE_FILES_TESTS_REGISTRY_MACHINE_H_
#define ENGINE_FILES_TESTS_REGISTRY_MACHINE_H_

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "engine/storage/database_access_client.h"
#include "engine/storage/tests/database_access_fixture.h"

namespace files_testing {

class RegistryMachineTest : public engine_testing::DatabaseAccessMachineTest {
 protected:
  void SetUp() override {
    DatabaseAccessMachineTest::SetUp();
    ASSERT_TRUE(RegisterStandIn());
    client_ = std::make_unique<DatabaseAccessClient>();
    ASSERT_TRUE(client_->HasInterface());
  }

  // Imports `entries`, the keys and values of a "REGEDIT4" file without its first line.
  void Import(const std::string& entries) {
    const auto file = dir_ / "import.reg";
    std::ofstream(file, std::ios::binary) << "REGEDIT4\r\n\r\n" << entries;
    const std::string command = "'" VRNL_BINARY_DIR "/bin/winmachine' reg '" + dir_.string() +
                                "' import '" + file.string() + "' > /dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << entries;
  }

  std::unique_ptr<DatabaseAccessClient> client_;
};

}  // namespace files_testing

#endif  // ENGINE_FILES_TESTS_REGISTRY_MACHINE_H_
