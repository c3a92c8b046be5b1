// The fixture of the engine's dialog and image tests: an XP machine, the engine's resource library
// as the resource handle, a fresh responder saving screenshots under the build folder, quiet mode
// off.
#ifndef SHARED_UI_TESTS_UI_FIXTURE_H_
#define SHARED_UI_TESTS_UI_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/machine/machine_setup.h"
#include "platform/res/afx_resource.h"
#include "platform/ui/app.h"
#include "platform/ui/gui.h"
#include "platform/ui/responder.h"
#include "platform/win/library.h"
#include "platform/win/tests/test_machine.h"
#include "shared/ui/quor_dialog.h"

class EngineUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureGui();
    ui::Responder::Instance().Reset();
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    screenshots_ = std::filesystem::path(VRNL_BINARY_DIR) / "screenshots" /
                   (std::string(test->test_suite_name()) + "." + test->name());
    std::filesystem::remove_all(screenshots_);
    ui::Responder::Instance().SetScreenshotFolder(screenshots_);
    machine::MachineTraits traits;
    traits.os = machine::OsVersion::kWinXp;
    machine_ = std::make_unique<win::testing::TestMachine>(traits);
    std::string library = std::string("Z:") + VRNL_COMPONENTS_DIR + "/KYVEngineResource.dll";
    resources_ = win::LoadLibrary(library.c_str());
    ASSERT_TRUE(resources_);
    mfc::AfxSetResourceHandle(resources_);
    QuorDialog::SetQuiet(false);
    ui::SetAppName("Varnell Tan Pro");
  }
  void TearDown() override {
    QuorDialog::SetQuiet(false);
    ui::SetAppName("");
    ui::Responder::Instance().SetScreenshotFolder({});
    ui::ProcessPendingEvents();
    mfc::AfxSetResourceHandle(nullptr);
    win::FreeLibrary(resources_);
  }

  // An XP machine, through whose drive Z: the resource library is loaded.
  std::unique_ptr<win::testing::TestMachine> machine_;
  win::HMODULE resources_ = nullptr;
  std::filesystem::path screenshots_;
};

#endif  // SHARED_UI_TESTS_UI_FIXTURE_H_
