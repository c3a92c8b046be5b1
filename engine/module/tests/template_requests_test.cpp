// "SaveTemplate" and "LoadTemplate" as a client sends them to the engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/module/tests/engine_client.h"
#include "engine/module/tests/handlers/test_requests.h"

namespace engine_client {
namespace {

class TemplateRequestsTest : public EngineClientTest {
 protected:
  static void SetSourceExecutor(IKYVEngine* engine, bool migrating) {
    const std::string state = std::string("<Exists>true</Exists><Migratable>true</Migratable>") +
                              "<Client>false</Client><MultiUser>false</MultiUser><Migrating>" +
                              (migrating ? "true" : "false") + "</Migrating>";
    ASSERT_FALSE(Ask(engine, Request(test_requests::kSetExecutor, state)).IsFault());
  }

  static std::string PathElement(const std::string& path) { return "<Path>" + path + "</Path>"; }

  static std::filesystem::path Host(const std::string& name) {
    return machine_dir_ / "drive_c" / "Templates" / name;
  }

  static std::string ReadHost(const std::string& name) {
    std::ifstream in(Host(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_F(TemplateRequestsTest, ATemplateSavedByOneEngineLoadsInAnother) {
  {
    win::ComPtr<IKYVEngine> engine = CreateEngine();
    SetSourceExecutor(engine.Get(), false);
    Reply saved = Ask(engine.Get(), Request("SaveTemplate", PathElement("C:\\Templates\\Saved")));
    ASSERT_FALSE(saved.IsFault()) << saved.FaultString();
    EXPECT_EQ(saved.MethodName(), "SaveTemplateResponse");
  }
  const std::string bytes = ReadHost("Saved.qmt");
  ASSERT_GE(bytes.size(), 256u);
  EXPECT_EQ(bytes.substr(0, 48), "Talvora Systems VRNL Template File *************");
  EXPECT_EQ(bytes.substr(48, 8), std::string("\0\0\3\0\0\0\0\0", 8));

  win::ComPtr<IKYVEngine> engine = CreateEngine();
  SetSourceExecutor(engine.Get(), false);
  Reply loaded =
      Ask(engine.Get(), Request("LoadTemplate", PathElement("C:\\Templates\\Saved.qmt")));
  EXPECT_FALSE(loaded.IsFault()) << loaded.FaultString();
  EXPECT_EQ(loaded.MethodName(), "LoadTemplateResponse");
}

TEST_F(TemplateRequestsTest, RefusalsAreFaults) {
  win::ComPtr<IKYVEngine> engine = CreateEngine();
  SetSourceExecutor(engine.Get(), false);
  ASSERT_FALSE(
      Ask(engine.Get(), Request("SaveTemplate", PathElement("C:\\Templates\\Good"))).IsFault());
  std::filesystem::create_directories(Host("").parent_path());
  std::ofstream(Host("Bad.qmt"), std::ios::binary) << ReadHost("Good.qmt").substr(0, 200);

  struct Case {
    const char* name;
    const char* method;
    std::string children;
    bool migrating;
    const char* fault;
  };
  const Case cases[] = {
      {"missing template", "LoadTemplate", PathElement("C:\\Templates\\None.qmt"), false, "2"},
      {"cut template", "LoadTemplate", PathElement("C:\\Templates\\Bad.qmt"), false, "13"},
      {"no path", "LoadTemplate", "<Other/>", false, "87"},
      {"no path", "SaveTemplate", "<Other/>", false, "87"},
      {"load while migrating", "LoadTemplate", PathElement("C:\\Templates\\Good.qmt"), true, "170"},
      {"save while migrating", "SaveTemplate", PathElement("C:\\Templates\\Other"), true, "5023"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetSourceExecutor(engine.Get(), c.migrating);
    Reply reply = Ask(engine.Get(), Request(c.method, c.children));
    ASSERT_TRUE(reply.IsFault());
    EXPECT_EQ(reply.FaultCode(), c.fault);
  }
  EXPECT_FALSE(std::filesystem::exists(Host("Other.qmt")));
}

}  // namespace
}  // namespace engine_client
