// The first request for a settings tree of a storing executor runs the detection scripts of the
// tree's folder on the machine; later requests answer from the same tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shared/process/kyv_security_clients.h"
#include "engine/module/tests/settings_engine_test.h"
#include "shared/xml/xml_dom_node.h"

namespace engine_client {
namespace {

namespace fs = std::filesystem;

// The names of the items of a Get response, at every depth, in document order.
std::vector<std::string> Names(Reply reply) {
  std::vector<std::string> names;
  std::vector<XMLDOMNode> pending = {reply.envelope.GetBody().GetMethodElement()};
  while (!pending.empty()) {
    XMLDOMNode node = pending.back();
    pending.pop_back();
    std::vector<XMLDOMNode> children;
    for (XMLDOMNode child = node.GetFirstChild(); child.IsValid(); child = child.GetNextSibling())
      children.push_back(child);
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      const std::string name =
          win::BstrToAnsi(win::UniqueBstr(child->GetNodeName()).Get()).value_or("");
      if (name == "Name")
        names.push_back(win::BstrToAnsi(win::UniqueBstr(child->GetText()).Get()).value_or(""));
      else
        pending.push_back(*child);
    }
  }
  return names;
}

class SettingsDetectionTest : public SettingsEngineTest {
 protected:
  void SetUp() override {
    SettingsEngineTest::SetUp();
    scripts_ = machine_dir_ / "drive_c" / "Scripts";
    fs::remove_all(scripts_);
    for (const char* folder : {"System Scripts", "Application Scripts"}) {
      fs::create_directories(scripts_ / folder);
      for (const auto& entry :
           fs::directory_iterator(fs::path(VRNL_SOURCE_DIR) / "fixtures" / "scripts" / folder))
        fs::copy_file(entry.path(), scripts_ / folder / Unique(entry.path().filename().string()));
    }
    Approve();
    // Without a "Scripts Directory" the scripts are looked for in the install folder.
    ASSERT_FALSE(
        Ask(engine_.Get(), Request("SetInstallPath", "<Path>C:\\Scripts</Path>")).IsFault());
    SetExecutor(false);
  }

  // Writes a script into a folder of the scripts root and approves every script.
  void AddScript(const std::string& folder, const std::string& name, const std::string& text) {
    std::ofstream(scripts_ / folder / Unique(name), std::ios::binary) << text;
    Approve();
  }

  void Approve() {
    SecurityScriptChecksum checksum;
    ASSERT_TRUE(checksum.IsCreated());
    for (const char* folder : {"System Scripts", "Application Scripts"}) {
      ASSERT_EQ(checksum.SetScriptPath("C:\\Scripts\\" + std::string(folder) + "\\"), win::S_OK);
      for (const auto& entry : fs::directory_iterator(scripts_ / folder))
        ASSERT_EQ(checksum.AddScript(entry.path().filename().string()), win::S_OK);
    }
  }

  // Approvals are kept by file name beside the test program, for every run: each run's scripts
  // get names of their own.
  static std::string Unique(const std::string& name) {
    return std::to_string(::getpid()) + "-" + name;
  }

  fs::path scripts_;
};

TEST_F(SettingsDetectionTest, TheFirstRequestDetectsTheTreeAndLaterOnesReuseIt) {
  // A script that fails at run time ends its own detection only.
  AddScript("System Scripts", "Broken.script",
            "DetectFunction Detection() {\n  NoSuchFunction();\n}\n");
  Reply first = Send("GetSystemSettings");
  ASSERT_FALSE(first.IsFault()) << first.FaultString();
  const std::vector<std::string> detected = {"Desktop", "Colors", "Wallpaper", "Environment",
                                            "Mouse"};
  EXPECT_EQ(Names(first), detected);

  // A script added now is not run: the tree is not detected again.
  AddScript("System Scripts", "Later.script",
            "DetectFunction Detection() {\n  Option(\"Later\", \"S\", \"A\", \"\");\n}\n");
  EXPECT_EQ(Names(Send("GetSystemSettings")), detected);

  // The Application tree has a folder of its own, and its document items feed the list.
  Reply applications = Send("GetApplicationSettings");
  EXPECT_EQ(Names(applications),
            (std::vector<std::string>{"Sample Editor", "Documents on all local drives", ".txt",
                                      "Settings", "Sample Spreadsheet", "Options"}));
  // The guided-migration tree comes from servers outside this system: it stays empty.
  Reply guided = Send("GetFavrikSettings");
  ASSERT_FALSE(guided.IsFault());
  EXPECT_EQ(Names(guided), std::vector<std::string>{});

  Reply documents = Send("GetApplicationDocuments");
  EXPECT_EQ(Names(documents), std::vector<std::string>{"Sample Editor"});
  EXPECT_EQ(documents.Value("ApplicationDocuments"), "Sample EditorSample Editor (*.txt)");
}

}  // namespace
}  // namespace engine_client
