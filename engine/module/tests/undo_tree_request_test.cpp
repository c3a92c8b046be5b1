// "GetUndoTree" as the wizard sends it to the engine: the options an undo file recorded, before
// and after the command line undid them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/module/tests/engine_client.h"
#include "engine/module/tests/handlers/test_requests.h"

namespace engine_client {
namespace {

namespace fs = std::filesystem;

// Records three options in an undo file, asks the engine for them as a tree, and checks how the
// answer changes with the request, with the engine's options and after a command-line undo. SetUp
// gives the engine an options file of its own and starts a new run; Record then writes the undo
// file, which the tests name in the request or through the "Last undo Log" option. The undo itself
// runs in a second process on the same machine folder, so the undo file is all the two need to
// share.
constexpr char kUndoFile[] = "C:\\Undo\\run.undo";

// Starts with no last undo file and with repeated undo off; the tests change both through
// SetOption.
constexpr char kOptionsFile[] =
    "<?xml version=\"1.0\" encoding=\"LATIN1\"?>\n"
    "<KYVOptions>\n"
    "  <Undo>\n"
    "    <Option Name=\"Last undo Log\"><Value></Value><Type>STRING</Type></Option>\n"
    "    <Option Name=\"Allow Multiple Undo\"><Value>0</Value><Type>BOOLEAN</Type></Option>\n"
    "  </Undo>\n"
    "</KYVOptions>\n";

// One recorded option; `sub_tree` null for one without child options.
std::string Command(const std::string& name,
                    const std::string& path,
                    const char* sub_tree = nullptr) {
  std::string text =
      "<UndoCommand><Name>" + name + "</Name><Selected>false</Selected><Path>" + path + "</Path>";
  // Three cases: null writes no SubTree, an empty string writes an empty SubTree element, and
  // other text is wrapped in one.
  if (sub_tree)
    text += *sub_tree ? "<SubTree>" + std::string(sub_tree) + "</SubTree>" : "<SubTree/>";
  return text + "</UndoCommand>";
}

class UndoTreeRequestTest : public OneEngineTest {
 protected:
  // The order matters: the file must exist before the engine is pointed at it, and the new run
  // comes last because options may be read only once per run.
  void SetUp() override {
    OneEngineTest::SetUp();
    const fs::path options = machine_dir_ / "drive_c" / "Options" / "undo.xml";
    fs::create_directories(options.parent_path());
    std::ofstream(options, std::ios::binary) << kOptionsFile;
    ASSERT_FALSE(Send("SetOptionsFile", "<Path>C:\\Options\\undo.xml</Path>").IsFault());
    ASSERT_FALSE(Send(test_requests::kNewEngineRun).IsFault());
  }
  // Records the options as an apply does, then closes the file.
  void Record() {
    // Desktop is not recorded itself; it appears in the tree as the parent of Wallpaper and
    // Colors, which keep the order given here.
    ASSERT_FALSE(Send(test_requests::kRecordUndo,
                      std::string("<Path>") + kUndoFile +
                          "</Path><Option>Desktop\\Wallpaper</Option>"
                          "<Option>Desktop\\Colors</Option><Option>Mouse</Option>")
                     .IsFault());
  }

  std::string Tree(const std::string& body = std::string()) { return Answer("GetUndoTree", body); }
  void SetOption(const std::string& name, const std::string& type, const std::string& value) {
    ASSERT_FALSE(Send("SetOption", "<Option><Name>" + name + "</Name><Type>" + type +
                                       "</Type><Value>" + value + "</Value></Option>")
                     .IsFault());
  }
};

TEST_F(UndoTreeRequestTest, TheRecordedOptionsAreListedFromTheNamedOrTheLastFile) {
  Record();
  const std::string named = std::string("<UndoLogPath>") + kUndoFile + "</UndoLogPath>";
  // The temporary behind c_str() lives until the end of the full expression, and Command has
  // copied its text by then.
  const std::string all =
      Command("Desktop", "Desktop",
              (Command("Wallpaper", "Desktop\\Wallpaper") + Command("Colors", "Desktop\\Colors"))
                  .c_str()) +
      Command("Mouse", "Mouse");
  EXPECT_EQ(Tree(named), "<ParentPath/>" + all);
  // Without recursion Desktop keeps an empty SubTree while Mouse has none, so a client can still
  // see which items have children.
  EXPECT_EQ(Tree("<Recurse>false</Recurse>" + named),
            "<ParentPath/>" + Command("Desktop", "Desktop", "") + Command("Mouse", "Mouse"));
  EXPECT_EQ(Tree("<ParentPath>Desktop</ParentPath>" + named),
            "<ParentPath>Desktop</ParentPath>" + Command("Wallpaper", "Desktop\\Wallpaper") +
                Command("Colors", "Desktop\\Colors"));
  // ParentDataOnly answers with the named item itself instead of its children.
  EXPECT_EQ(
      Tree("<ParentPath>Desktop\\Colors</ParentPath><ParentDataOnly>true</ParentDataOnly>" + named),
      "<ParentPath>Desktop\\Colors</ParentPath>" + Command("Colors", "Desktop\\Colors"));
  EXPECT_EQ(Tree("<ParentPath>Printers</ParentPath>" + named), "<ParentPath>Printers</ParentPath>");

  // Without a path, the last undo file; with none, nothing to list.
  EXPECT_EQ(Tree(), "<ParentPath/>");
  SetOption("Last undo Log", "STRING", kUndoFile);
  EXPECT_EQ(Tree(), "<ParentPath/>" + all);
  // The option now names a good file, but a named file that is missing gives an empty tree and
  // does not fall back to it.
  EXPECT_EQ(Tree("<UndoLogPath>C:\\Undo\\missing.undo</UndoLogPath>"), "<ParentPath/>");
}

TEST_F(UndoTreeRequestTest, OptionsUndoneByTheCommandLineAreListedOnlyWhenUndoMayBeRepeated) {
  Record();
  // The single quotes keep the shell from touching the backslashes of the undo path and any spaces
  // in the machine folder.
  const std::string command = "VRNL_MACHINE='" + machine_dir_.string() +
                              "' '" VRNL_KYVENGINE "' /UNDO '" + kUndoFile +
                              "' > /dev/null 2>&1 < /dev/null";
  const int status = std::system(command.c_str());
  // Only a normal end of the process is asked for here; the tree read next shows whether the
  // options were undone.
  ASSERT_TRUE(WIFEXITED(status));
  const std::string named = std::string("<UndoLogPath>") + kUndoFile + "</UndoLogPath>";
  EXPECT_EQ(Tree(named), "<ParentPath/>");

  // Read once per run: the option takes effect in the next one.
  SetOption("Allow Multiple Undo", "BOOLEAN", "true");
  // The same answer as before the option was set; only the new run below makes the undone options
  // visible again.
  EXPECT_EQ(Tree(named), "<ParentPath/>");
  ASSERT_FALSE(Send(test_requests::kNewEngineRun).IsFault());
  const std::string tree = Tree(named);
  for (const char* path : {"Desktop\\Wallpaper", "Desktop\\Colors", "Mouse"})
    EXPECT_NE(tree.find(std::string("<Path>") + path + "</Path>"), std::string::npos) << tree;
}

}  // namespace
}  // namespace engine_client
