// A migration script calls a function of the installed KYVScriptExtension library by name while
// HKCU stands for another user's hive: the answer lands below that user's key, where the
// script's RetrieveValue reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/executor/tests/undo_script_test.h"
#include "shared/paths/install_path.h"
#include "shared/paths/registry_path.h"

namespace {

using registry_testing::ReadString;

constexpr char kAnswerKey[] =
    "\\Software\\Talvora Systems\\Varnell Tan\\KYVScriptExtension\\GetLeaf";

class ScriptExtensionCallTest : public undo_testing::UndoScriptTest {
 protected:
  static void InstallLibrary() {
    const std::filesystem::path folder =
        options_testing::HostOf(InstallPath::GetInstance().GetPath()) / "ScriptExtensions";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(VRNL_BINARY_DIR "/bin/ScriptExtensions/KYVScriptExtension.so",
                               folder / "KYVScriptExtension.so");
  }
};

TEST_F(ScriptExtensionCallTest, TheAnswerIsReadBackFromTheMigratingUsersKey) {
  InstallLibrary();
  ASSERT_NO_FATAL_FAILURE(LoadSecondUserHive());
  Storer().SetProfileContext(RegistryPath("HKCU"), RegistryPath(registry_testing::kBobRoot));
  RunApply(
      "Execute(\"KYVScriptExtension.dll::GetLeaf\", \"C:\\Data\\Report.doc\");\n"
      "leaf = RetrieveValue(\"HKCU\\Software\\Talvora Systems\\Varnell "
      "Tan\\KYVScriptExtension\\GetLeaf\", \"Value\", FALSE);\n"
      "SetValue(\"HKLM\\Software\\Check\", \"Leaf\", leaf, STRING);\n");
  EXPECT_EQ(ReadString(std::string(registry_testing::kBobRoot) + kAnswerKey, "Value"),
            "Report.doc");
  EXPECT_EQ(ReadString("HKLM\\Software\\Check", "Leaf"), "Report.doc");
  // The process's own user keeps nothing of it.
  EXPECT_EQ(ReadString(std::string("HKCU") + kAnswerKey, "Value"), "<missing>");
}

}  // namespace
