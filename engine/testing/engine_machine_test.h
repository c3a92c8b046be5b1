// A new sample machine for each engine test: the XML parser and the options server registered,
// the process's options manager made on it, and the options read once per process (the value
// size limit) read again.
#ifndef ENGINE_TESTING_ENGINE_MACHINE_TEST_H_
#define ENGINE_TESTING_ENGINE_MACHINE_TEST_H_

#include "engine/request/tests/options_fixture.h"
#include "engine/storage/value_record.h"

namespace engine_testing {

class EngineMachineTest : public request_testing::OptionsManagerTest {
 protected:
  void SetUp() override {
    OptionsManagerTest::SetUp();
    ValueRecord::ResetSizeLimit();
  }
  void TearDown() override {
    ValueRecord::ResetSizeLimit();
    OptionsManagerTest::TearDown();
  }
};

}  // namespace engine_testing

#endif  // ENGINE_TESTING_ENGINE_MACHINE_TEST_H_
