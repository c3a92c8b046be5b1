#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/res/resource.h"
#include "platform/res/version.h"
#include "platform/win/library.h"
#include "platform/win/tests/test_machine.h"
#include "shared/request/soap_namespaces.h"

namespace win {
namespace {

using InstanceFunction = HINSTANCE (*)();

TEST(ResourceLibrariesTest, ExportsGiveTheirModuleAndVersionBlocksRead) {
  testing::TestMachine machine;  // The libraries are named through its drive Z:.
  struct Case {
    std::string path;
    const char* export_name;
  } cases[] = {
      {"Z:" VRNL_COMPONENTS_DIR "/KYVEngineResource.dll", "KYVEngineResourceInstance"},
      {"Z:" VRNL_BIN_DIR "/VRNLProResource.dll", "GrellResourceInstance"},
  };
  for (const Case& c : cases) {
    HMODULE module = LoadLibrary(c.path.c_str());
    ASSERT_TRUE(module) << c.path;
    auto instance = reinterpret_cast<InstanceFunction>(GetProcAddress(module, c.export_name));
    ASSERT_TRUE(instance) << c.export_name;
    EXPECT_EQ(instance(), module);

    DWORD size = GetFileVersionInfoSize(c.path.c_str(), nullptr);
    ASSERT_GT(size, 0u) << c.path;
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfo(c.path.c_str(), 0, size, block.data()));
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(
        VerQueryValue(block.data(), "\\StringFileInfo\\040904e4\\ProductName", &value, &length));
    EXPECT_STREQ(static_cast<const char*>(value), "Varnell Tan Pro");
    FreeLibrary(module);
  }
}

TEST(ResourceLibrariesTest, TheEngineNamespaceStringIsTheOneClientsWrite) {
  testing::TestMachine machine;
  HMODULE module = LoadLibrary("Z:" VRNL_COMPONENTS_DIR "/KYVEngineResource.dll");
  ASSERT_TRUE(module);
  EXPECT_EQ(LoadStringText(module, 9834), kKYVEngineNamespace);
  FreeLibrary(module);
}

}  // namespace
}  // namespace win
