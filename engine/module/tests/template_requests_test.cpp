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

// Saves the options of one engine to a template on the machine's drive, loads it into a second
// engine, and checks which fault code answers each refused save or load. An engine gets its
// executor from SetSourceExecutor before either request, and the migrating flag set there decides
// whether they are refused. The engine names files by their C:\Templates paths, while Host and
// ReadHost reach the same files from the host side, to check the bytes written or to plant a
// damaged template.
class TemplateRequestsTest : public EngineClientTest {
 protected:
  // Takes the engine as an argument because one test uses two of them. It can be sent again to the
  // same engine to change the migrating state.
  static void SetSourceExecutor(IKYVEngine* engine, bool migrating) {
    const std::string state = std::string("<Exists>true</Exists><Migratable>true</Migratable>") +
                              "<Client>false</Client><MultiUser>false</MultiUser><Migrating>" +
                              (migrating ? "true" : "false") + "</Migrating>";
    ASSERT_FALSE(Ask(engine, Request(test_requests::kSetExecutor, state)).IsFault());
  }

  static std::string PathElement(const std::string& path) { return "<Path>" + path + "</Path>"; }

  // Host("Saved.qmt") is drive_c/Templates/Saved.qmt under the machine's folder, the file the
  // engine calls C:\Templates\Saved.qmt.
  static std::filesystem::path Host(const std::string& name) {
    return machine_dir_ / "drive_c" / "Templates" / name;
  }

  // Gives an empty string when the file cannot be opened, so callers check the size before cutting
  // pieces out.
  static std::string ReadHost(const std::string& name) {
    std::ifstream in(Host(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

// An options file that knows a preference and a location.
constexpr char kOptionsFile[] =
    "<?xml version=\"1.0\" encoding=\"LATIN1\"?>\n"
    "<KYVOptions>\n"
    "  <Network>\n"
    "    <Option Name=\"UDP Port\"><Value>5150</Value><Type>INTEGER</Type></Option>\n"
    "  </Network>\n"
    "  <Logs>\n"
    "    <Option Name=\"Undo log path\"><Value>C:\\Logs</Value><Type>STRING</Type></Option>\n"
    "  </Logs>\n"
    "</KYVOptions>\n";

// Only builds the request; the caller sends it and checks the reply.
std::string SetOption(const std::string& name, const std::string& type, const std::string& value) {
  return Request("SetOption",
                 "<Name>" + name + "</Name><Type>" + type + "</Type><Value>" + value + "</Value>");
}

std::string OptionValue(IKYVEngine* engine, const std::string& name, const std::string& type) {
  return EngineClientTest::Ask(
             engine, Request("GetOption", "<Name>" + name + "</Name><Type>" + type + "</Type>"))
      .Value("Value");
}

TEST_F(TemplateRequestsTest, ATemplateSavedByOneEngineLoadsInAnother) {
  const std::filesystem::path options = machine_dir_ / "drive_c" / "Options" / "engine.xml";
  std::filesystem::create_directories(options.parent_path());
  std::ofstream(options, std::ios::binary) << kOptionsFile;
  {
    // The block releases the first engine before the second is created, so the two never exist
    // together.
    win::ComPtr<IKYVEngine> engine = CreateEngine();
    ASSERT_FALSE(
        Ask(engine.Get(), Request("SetOptionsFile", PathElement("C:\\Options\\engine.xml")))
            .IsFault());
    SetSourceExecutor(engine.Get(), false);
    ASSERT_FALSE(Ask(engine.Get(), SetOption("UDP Port", "INTEGER", "6150")).IsFault());
    ASSERT_FALSE(
        Ask(engine.Get(), SetOption("Undo log path", "STRING", "C:\\Elsewhere")).IsFault());
    // The path has no extension, and the file is read back as Saved.qmt: saving appends it. The
    // load below names the file in full.
    Reply saved = Ask(engine.Get(), Request("SaveTemplate", PathElement("C:\\Templates\\Saved")));
    ASSERT_FALSE(saved.IsFault()) << saved.FaultString();
    EXPECT_EQ(saved.MethodName(), "SaveTemplateResponse");
    // Both options go back to their old values after the save, so a 6150 seen later can only have
    // come from the template.
    ASSERT_FALSE(Ask(engine.Get(), SetOption("UDP Port", "INTEGER", "5150")).IsFault());
    ASSERT_FALSE(Ask(engine.Get(), SetOption("Undo log path", "STRING", "C:\\Logs")).IsFault());
  }
  const std::string bytes = ReadHost("Saved.qmt");
  // Must stop the test on a short file: substr(48, 8) throws when the string has fewer than 48
  // bytes.
  ASSERT_GE(bytes.size(), 256u);
  EXPECT_EQ(bytes.substr(0, 48), "Talvora Systems VRNL Template File *************");
  // The explicit length 8 is needed because the literal starts with a zero byte; without it the
  // string would be empty.
  EXPECT_EQ(bytes.substr(48, 8), std::string("\0\0\3\0\0\0\0\0", 8));

  win::ComPtr<IKYVEngine> engine = CreateEngine();
  SetSourceExecutor(engine.Get(), false);
  Reply loaded =
      Ask(engine.Get(), Request("LoadTemplate", PathElement("C:\\Templates\\Saved.qmt")));
  EXPECT_FALSE(loaded.IsFault()) << loaded.FaultString();
  EXPECT_EQ(loaded.MethodName(), "LoadTemplateResponse");
  // The preference comes from the template, the location stays this machine's.
  EXPECT_EQ(OptionValue(engine.Get(), "UDP Port", "INTEGER"), "6150");
  // The template was saved while this option was C:\Elsewhere, so C:\Logs shows that the load left
  // that value out.
  EXPECT_EQ(OptionValue(engine.Get(), "Undo log path", "STRING"), "C:\\Logs");
}

TEST_F(TemplateRequestsTest, RefusalsAreFaults) {
  win::ComPtr<IKYVEngine> engine = CreateEngine();
  SetSourceExecutor(engine.Get(), false);
  ASSERT_FALSE(
      Ask(engine.Get(), Request("SaveTemplate", PathElement("C:\\Templates\\Good"))).IsFault());
  // Host("") ends in a separator, so its parent_path is the Templates folder itself.
  std::filesystem::create_directories(Host("").parent_path());
  // The first 200 bytes of a good template, fewer than the 256 the other test requires of a saved
  // one.
  std::ofstream(Host("Bad.qmt"), std::ios::binary) << ReadHost("Good.qmt").substr(0, 200);

  struct Case {
    const char* name;
    const char* method;
    std::string children;
    bool migrating;
    const char* fault;
  };
  // Good.qmt exists and loads are otherwise allowed, so the migrating case is refused for the
  // executor's state and not for its file.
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
    // Set anew for each case, so that a migrating state does not carry over into the next one.
    SetSourceExecutor(engine.Get(), c.migrating);
    Reply reply = Ask(engine.Get(), Request(c.method, c.children));
    ASSERT_TRUE(reply.IsFault());
    EXPECT_EQ(reply.FaultCode(), c.fault);
  }
  // The save refused during the migration must not leave a file behind, under the name a
  // successful save would have used.
  EXPECT_FALSE(std::filesystem::exists(Host("Other.qmt")));
}

}  // namespace
}  // namespace engine_client
