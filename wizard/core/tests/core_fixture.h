// The wizard core's tests: the engine double's machine and the wizard's screen.
#ifndef WIZARD_CORE_TESTS_CORE_FIXTURE_H_
#define WIZARD_CORE_TESTS_CORE_FIXTURE_H_

#include "wizard/core/grell_options_manager.h"
#include "wizard/driver/tests/driver_fixture.h"
#include "wizard/testing/wizard_screen.h"

namespace core_testing {

class CoreTest : public driver_testing::DoubleEngineTest {
 protected:
  void SetUp() override {
    DoubleEngineTest::SetUp();
    screen_.Open();
  }
  void TearDown() override {
    // The accessor holds the last driver attached; it goes with the test.
    GrellOptionsManager::ReleaseInstance();
    screen_.Close();
    DoubleEngineTest::TearDown();
  }

  static std::vector<std::string> Shown() { return wizard_testing::WizardScreen::Shown(); }
  static void LeaveNextProgressDialog() { wizard_testing::WizardScreen::LeaveNextProgressDialog(); }

  wizard_testing::WizardScreen screen_;
};

}  // namespace core_testing

#endif  // WIZARD_CORE_TESTS_CORE_FIXTURE_H_
