// Every test of this program creates documents through the COM runtime on one sample machine.
#include <gtest/gtest.h>

#include <memory>

#include "platform/xml/tests/xml_parser_registration.h"

namespace {

class XmlParserEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    machine_ = std::make_unique<xml_testing::XmlParserMachine>();
    ASSERT_TRUE(machine_->registered());
  }
  void TearDown() override { machine_.reset(); }

 private:
  std::unique_ptr<xml_testing::XmlParserMachine> machine_;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new XmlParserEnvironment);

}  // namespace
