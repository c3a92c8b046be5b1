#include "shared/errors/clsid_validator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/com/runtime.h"
#include "platform/com/tests/test_interfaces.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/win/library.h"

namespace {

constexpr win::CLSID kUnregistered = win::MakeGuid("5A0E7B71-7C0D-4B36-9F0B-2C59D1E1AFFF");
constexpr win::IID kUnsupported = win::MakeGuid("5A0E7B71-7C0D-4B36-9F0B-2C59D1E1AFFE");

// A machine on which the runtime's test server is registered and nothing else.
class CLSIDValidatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        std::filesystem::temp_directory_path() / ("clsid_validator_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    machine::CreateMachine(dir_, machine::MachineTraits{});
    machine::SetCurrentRoot(dir_);
    ASSERT_EQ(win::CoInitializeEx(nullptr, win::COINIT_APARTMENTTHREADED), win::S_OK);
    win::HMODULE server = win::LoadLibrary("VrnlComServer.dll");
    ASSERT_TRUE(server);
    auto entry = reinterpret_cast<win::DllRegisterServerFunction>(
        win::GetProcAddress(server, "DllRegisterServer"));
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry(), win::S_OK);
  }
  void TearDown() override {
    win::CoUninitialize();
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;
};

TEST_F(CLSIDValidatorTest, AnswersWhichClassesAreMissing) {
  const win::CLSID* registered[] = {&win::testing::kCounterClsid, nullptr};
  const win::CLSID* with_missing[] = {&win::testing::kCounterClsid, &kUnregistered, nullptr};
  const win::CLSID* empty[] = {nullptr};
  const win::IID* counter_interface[] = {&win::testing::ICounter::kIid, nullptr};
  const win::IID* unsupported_interface[] = {&kUnsupported, nullptr};
  const win::IID* no_interfaces[] = {nullptr, nullptr, nullptr};

  struct Case {
    const char* what;
    const win::CLSID* const* required;
    const win::CLSID* const* optional;
    const win::IID* const* required_interfaces;
    int expected;
  };
  const Case cases[] = {
      {"no lists", nullptr, nullptr, nullptr, 2},
      {"empty lists", empty, empty, nullptr, 2},
      {"all present", registered, registered, counter_interface, 2},
      {"optional missing", registered, with_missing, nullptr, 1},
      {"required missing", with_missing, registered, no_interfaces, 0},
      {"required and optional missing", with_missing, with_missing, nullptr, 0},
      {"interface not served", registered, nullptr, unsupported_interface, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CLSIDValidator(c.required, c.optional, c.required_interfaces).Validate(), c.expected)
        << c.what;
  }
}

}  // namespace
