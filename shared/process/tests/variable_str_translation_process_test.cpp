/*
 * Runs the translation over a table of texts on a simulated machine named SALESPC, comparing both
 * the changed text and the returned flag.
 */
#include "shared/process/variable_str_translation_process.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/environment.h"
#include "platform/win/tests/test_machine.h"

namespace {

machine::MachineTraits SalesPc() {
  machine::MachineTraits traits;
  traits.computer = "SALESPC";
  traits.user = "Ann";
  return traits;
}

TEST(VariableStrTranslationProcessTest, ReplacesEngineAndProcessVariables) {
  win::testing::TestMachine machine(SalesPc());
  ASSERT_TRUE(win::SetEnvironmentVariable("VRNL_TEST_DRIVE", "E:"));
  struct Case {
    const char* text;
    const char* expected;
    bool translated;
  };
  // The flag tells whether a closed pair was met, not whether the text changed: the unset variable
  // and the empty name in "a%%b" return true with the text untouched, while "50% off" loses its
  // delimiter and returns false.
  const Case cases[] = {
      {"%KYV_MACHINE_NAME%\\x", "SALESPC\\x", true},
      {"%kyv_machine_name%_KYVEvent.log", "SALESPC_KYVEvent.log", true},
      {"%VRNL_TEST_DRIVE%\\%KYV_MACHINE_NAME%", "E:\\SALESPC", true},
      {"%VRNL_TEST_UNSET%\\x", "%VRNL_TEST_UNSET%\\x", true},
      {"50% off", "50 off", false},
      {"a%%b", "a%%b", true},
      {"no variables", "no variables", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(VariableStrTranslationProcess::Translate(text), c.translated) << c.text;
    EXPECT_EQ(text, c.expected) << c.text;
  }
  EXPECT_EQ(VariableStrTranslationProcess::GetDelimiters(), "%");
  // A null value deletes the variable, so later tests do not see it.
  win::SetEnvironmentVariable("VRNL_TEST_DRIVE", nullptr);
}

}  // namespace
