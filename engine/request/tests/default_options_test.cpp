// The defaults file that ships beside the options server: a fresh installation's options file
// gets every option the engine writes, so that each can be written through, and the numbers the
// network needs.
#include <gtest/gtest.h>

#include <string>

#include "engine/request/option_names.h"
#include "engine/request/tests/options_fixture.h"

namespace {

namespace on = option_names;

class DefaultOptionsTest : public request_testing::OptionsManagerTest {
 protected:
  void SetUp() override {
    OptionsManagerTest::SetUp();
    while (OptionsManager::GetInstance())
      OptionsManager::Uninitialize();
    WriteDefaults(
        options_testing::ReadHostFile(VRNL_BINARY_DIR "/bin/Components/DefaultKYVOptions.xml"));
    ASSERT_TRUE(OptionsManager::Initialize());
  }
};

TEST_F(DefaultOptionsTest, EveryOptionTheEngineWritesIsWrittenThrough) {
  const char* const numbers[] = {on::kSpanningOption, on::kSpanningSizeKb};
  const char* const flags[] = {on::kVerifyKYVFiles, on::kSelfExtractingIncludeKYVLibraryInstaller};
  const char* const texts[] = {on::kLastKYVFile,  on::kLastTemplate,        on::kLastUndoLog,
                               on::kLastEventLog, on::kKYVMemoryMapLogPath, on::kUndoLogPath,
                               on::kDebugLogPath, on::kEventLogPath,        on::kNetworkLogPath};
  for (const char* name : numbers)
    EXPECT_TRUE(Manager().SetIntOption(name, 2, false)) << name;
  for (const char* name : flags)
    EXPECT_TRUE(Manager().SetBoolOption(name, true, false)) << name;
  for (const char* name : texts)
    EXPECT_TRUE(Manager().SetStringOption(name, "C:\\Migration\\ann", false)) << name;
  ASSERT_TRUE(Manager().Save());
  for (const char* name : numbers)
    EXPECT_EQ(FileValueOf(name), "2") << name;
  for (const char* name : flags)
    EXPECT_EQ(FileValueOf(name), "1") << name;
  for (const char* name : texts)
    EXPECT_EQ(FileValueOf(name), "C:\\Migration\\ann") << name;
}

TEST_F(DefaultOptionsTest, AFreshInstallationHasItsPortsAndSegmentedMedia) {
  EXPECT_EQ(Manager().GetIntOption(on::kTCPPort), 5151);
  EXPECT_EQ(Manager().GetIntOption(on::kUDPPort), 5150);
  EXPECT_EQ(Manager().GetIntOption(on::kSpanningOption), 0);
  EXPECT_FALSE(Manager().GetBoolOption(on::kCreateSelfExtractingKYVFile));
  // A port is a port: the options server keeps it in range.
  ASSERT_TRUE(Manager().SetIntOption(on::kTCPPort, 70000, false));
  ASSERT_TRUE(Manager().Save());
  EXPECT_EQ(FileValueOf(on::kTCPPort), "65535");
}

}  // namespace
