// The fixture of the settings-tree request tests: the engine with a storing executor on this
// test program's machine, the GUI started as in the wizard's process (Application items get
// their icons drawn).
#ifndef ENGINE_MODULE_TESTS_SETTINGS_ENGINE_TEST_H_
#define ENGINE_MODULE_TESTS_SETTINGS_ENGINE_TEST_H_

#include <string>

#include "engine/module/tests/engine_client.h"
#include "engine/module/tests/handlers/test_requests.h"
#include "platform/ui/gui.h"

namespace engine_client {

class SettingsEngineTest : public EngineClientTest {
 protected:
  static void SetUpTestSuite() {
    ui::EnsureGui();
    EngineClientTest::SetUpTestSuite();
  }

  void SetUp() override {
    EngineClientTest::SetUp();
    engine_ = CreateEngine();
  }

  // A storing executor on this machine, migrating or not.
  void SetExecutor(bool migrating) {
    ASSERT_FALSE(
        Ask(engine_.Get(), Request(test_requests::kSetExecutor,
                                   std::string("<Exists>true</Exists><Migratable>true</Migratable>"
                                               "<Client>false</Client><MultiUser>false</MultiUser>"
                                               "<Migrating>") +
                                       (migrating ? "true" : "false") + "</Migrating>"))
            .IsFault());
  }

  Reply Send(const std::string& method, const std::string& body = std::string()) {
    return Ask(engine_.Get(), Request(method, body));
  }

  win::ComPtr<IKYVEngine> engine_;
};

}  // namespace engine_client

#endif  // ENGINE_MODULE_TESTS_SETTINGS_ENGINE_TEST_H_
