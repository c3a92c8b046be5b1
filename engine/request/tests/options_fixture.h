// A sample machine with the options server registered, a defaults file of a few of the engine's
// options, and the process's options manager made on it.
#ifndef ENGINE_REQUEST_TESTS_OPTIONS_FIXTURE_H_
#define ENGINE_REQUEST_TESTS_OPTIONS_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>

#include "engine/request/options_manager.h"
#include "servers/options/tests/options_machine.h"

namespace request_testing {

// The two ports carry limits and the other options have none. Tests depend on these names, values
// and their order.
inline constexpr char kDefaults[] =
    "<?xml version=\"1.0\" encoding=\"LATIN1\"?>\n"
    "<KYVOptions>\n"
    "  <Network>\n"
    "    <Option Name=\"UDP Port\" min=\"1\" max=\"65535\"><Value>5150</Value>"
    "<Type>INTEGER</Type><DisplayName>UDP port</DisplayName></Option>\n"
    "    <Option Name=\"TCP Port\" min=\"1\" max=\"65535\"><Value>5151</Value>"
    "<Type>INTEGER</Type><DisplayName>TCP port</DisplayName></Option>\n"
    "  </Network>\n"
    "  <Logs>\n"
    "    <Option Name=\"Debug log enabled?\"><Value>1</Value><Type>BOOLEAN</Type>"
    "<DisplayName>Debug log</DisplayName></Option>\n"
    "    <Option Name=\"Debug log path\"><Value>C:\\Logs</Value><Type>STRING</Type>"
    "<DisplayName>Debug log path</DisplayName></Option>\n"
    "    <Option Name=\"Non-Fatal Migration Errors\"><Value>32</Value><Type>STRING</Type>"
    "<DisplayName>Non-fatal errors</DisplayName></Option>\n"
    "  </Logs>\n"
    "</KYVOptions>\n";

// The value text the options file holds for `name`; "" when the file or the option is missing.
inline std::string OptionsFileValueOf(const std::string& name) {
  const std::string file = options_testing::ReadHostFile(
      options_testing::HostOf(std::string(options_testing::kProgramFolder) + "\\VRNLOptions.xml"));
  // The quotes are part of the search, so "Debug log" does not match "Debug log path". If the name
  // is not found, the next search starts at npos and fails as well.
  const std::size_t option = file.find("Name=\"" + name + "\"");
  const std::size_t begin = file.find("<Value>", option);
  if (option == std::string::npos || begin == std::string::npos)
    return std::string();
  const std::size_t end = file.find("</Value>", begin);
  // 7 is the length of the opening Value tag. The text is returned as it stands in the file, with
  // entities undecoded.
  return file.substr(begin + 7, end - begin - 7);
}

class OptionsManagerTest : public options_testing::OptionsMachineTest {
 protected:
  void SetUp() override {
    OptionsMachineTest::SetUp();
    // The defaults must be in place before Initialize, because the manager takes its options from
    // them.
    WriteDefaults(kDefaults);
    ASSERT_TRUE(OptionsManager::Initialize());
  }

  void TearDown() override {
    // Initialize counts users and a test may leave none or several, so this repeats until the
    // instance is gone.
    while (OptionsManager::GetInstance())
      OptionsManager::Uninitialize();
    // Both settings are static and outlive the manager, and an applier may refer to a local of the
    // finished test.
    OptionsManager::SetOptionsFile(std::string());
    OptionsManager::SetLogOptionsApplier(nullptr);
    OptionsMachineTest::TearDown();
  }

  // Needs a live manager. Call it again after a rebuild, since a reference from before is then
  // dead.
  static OptionsManager& Manager() { return *OptionsManager::GetInstance(); }

  static std::string FileValueOf(const std::string& name) { return OptionsFileValueOf(name); }
};

}  // namespace request_testing

#endif  // ENGINE_REQUEST_TESTS_OPTIONS_FIXTURE_H_
