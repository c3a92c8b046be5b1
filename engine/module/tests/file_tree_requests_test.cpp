// "GetFileTree", "GetFolderTree" and "SetFileTree" as the wizard sends them to the engine, on a
// source executor over this test program's machine.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "engine/module/tests/engine_client.h"

namespace engine_client {
namespace {

namespace fs = std::filesystem;

// The Windows name of the folder that SetUp fills under drive_c; the two spellings must stay in
// step.
constexpr char kAnn[] = "C:\\Documents and Settings\\Ann";

// One entry as a Get writes it: a file (no SubTree) or a folder with `sub_tree` inside its
// SubTree element.
std::string File(const std::string& name, bool selected = false) {
  // Tests compare whole answers as strings, so the order of elements and the empty SpecialFldrPath
  // must match the engine's output exactly.
  return "<FileTree><Name>" + name + "</Name><Title>" + name + "</Title><Selected>" +
         (selected ? "true" : "false") + "</Selected><Enabled>true</Enabled><SpecialFldrPath/>" +
         "</FileTree>";
}
// An empty `sub_tree` gives `<SubTree/>`. That is also how a folder with contents looks when the
// listing does not recurse or leaves out files.
std::string Folder(const std::string& name,
                   const std::string& sub_tree = std::string(),
                   bool selected = false) {
  std::string entry = File(name, selected);
  // Cuts the 11 characters of the closing tag that File wrote, so that SubTree can follow the
  // shared elements inside the same entry.
  entry.resize(entry.size() - std::string("</FileTree>").size());
  return entry + (sub_tree.empty() ? "<SubTree/>" : "<SubTree>" + sub_tree + "</SubTree>") +
         "</FileTree>";
}

// Gives each test a new engine and the same three files under Ann: two in My Documents, one of
// them in Plans, and one on the Desktop. The expected answers in the tests spell out exactly
// these.
class FileTreeRequestsTest : public OneEngineTest {
 protected:
  void SetUp() override {
    // The base goes first because Send needs the engine it creates.
    OneEngineTest::SetUp();
    const fs::path ann = machine_dir_ / "drive_c" / "Documents and Settings" / "Ann";
    MakeFile(ann / "My Documents" / "report.txt");
    MakeFile(ann / "My Documents" / "Plans" / "move.txt");
    MakeFile(ann / "Desktop" / "notes.txt");
    // Sent before any tree request, so that those find the source executor they work on.
    Reply created = Send("CreateKYVFile", "<Path>C:\\out.kyv</Path>");
    ASSERT_FALSE(created.IsFault()) << created.FaultString();
  }
  void TearDown() override {
    // The machine outlives the test, so files a test added, such as late.txt, must not show up in
    // the next one. The error code keeps a failed removal from throwing.
    std::error_code ignored;
    fs::remove_all(machine_dir_ / "drive_c" / "Documents and Settings" / "Ann", ignored);
    OneEngineTest::TearDown();
  }

  static void MakeFile(const fs::path& path) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // function returns.
    std::ofstream(path) << path.filename().string();
  }

  // What a selected-only listing from the root shows.
  std::string Selection() { return Answer("GetFileTree", "<SelectedOnly>true</SelectedOnly>"); }
};

TEST_F(FileTreeRequestsTest, TheRootListsTheMachinesDrivesAndFoldersListNoFiles) {
  const std::string root = Answer("GetFileTree", "<Recurse>false</Recurse>");
  EXPECT_EQ(root.find("&lt;root&gt;"), std::string::npos) << root;
  // A drive without a label is titled by its letter alone.
  EXPECT_NE(root.find("<FileTree><Name>C:</Name><Title> (C:)</Title>"), std::string::npos) << root;

  // Answers repeat the ParentPath element before the entries, so this one string serves as the
  // request and as the start of the expected answer.
  const std::string ann = std::string("<ParentPath>") + kAnn + "</ParentPath>";
  // Without a Recurse element the listing goes all the way down. Folders come before files: Plans
  // precedes report.txt.
  EXPECT_EQ(Answer("GetFileTree", ann),
            ann + Folder("Desktop", File("notes.txt")) +
                Folder("My Documents", Folder("Plans", File("move.txt")) + File("report.txt")));
  // The same depth without files, so Desktop, which holds only notes.txt, has an empty SubTree.
  EXPECT_EQ(Answer("GetFolderTree", ann),
            ann + Folder("Desktop") + Folder("My Documents", Folder("Plans")));
  EXPECT_EQ(Answer("GetFileTree", ann + "<Recurse>false</Recurse>"),
            ann + Folder("Desktop") + Folder("My Documents"));
  // The node's own entry, a trailing separator ignored.
  EXPECT_EQ(Answer("GetFileTree", std::string("<ParentPath>") + kAnn +
                                      "\\Desktop\\</ParentPath>"
                                      "<ParentDataOnly>true</ParentDataOnly>"),
            std::string("<ParentPath>") + kAnn +
                "\\Desktop\\</ParentPath><Name>Desktop</Name>"
                "<Title>Desktop</Title><Selected>false</Selected><Enabled>true</Enabled>"
                "<SpecialFldrPath/>");
}

TEST_F(FileTreeRequestsTest, TheTwoTreesKeepTheirOwnIconKinds) {
  const std::string ann = std::string("<ParentPath>") + kAnn + "</ParentPath>";
  const std::string request = ann + "<Recurse>false</Recurse><Icon Format=\"Index\"/>";
  // The first answer of a kind carries where the folder icon comes from; later ones the index
  // only. The folder tree's icons are of another kind.
  const std::string first = Answer("GetFileTree", request);
  EXPECT_NE(first.find("<Icon Index="), std::string::npos) << first;
  EXPECT_NE(first.find("<Path"), std::string::npos) << first;
  // The engine is new for this test, so the answer above was the first of its kind and this is the
  // second.
  EXPECT_EQ(Answer("GetFileTree", request).find("<Path"), std::string::npos);
  const std::string folders = Answer("GetFolderTree", request);
  // The file tree has already sent its path, yet the folder tree sends one too: what has been sent
  // is tracked per kind.
  EXPECT_NE(folders.find("<Path"), std::string::npos) << folders;
  EXPECT_EQ(Answer("GetFolderTree", request).find("<Path"), std::string::npos);
  EXPECT_EQ(Answer("GetFileTree", ann + "<Recurse>false</Recurse><Icon Format=\"None\"/>"),
            ann + Folder("Desktop") + Folder("My Documents"));
}

TEST_F(FileTreeRequestsTest, RefreshRereadsAFolderAndSelectedOnlyReadsNothing) {
  const std::string desktop = std::string("<ParentPath>") + kAnn + "\\Desktop</ParentPath>";
  EXPECT_EQ(Answer("GetFileTree", desktop), desktop + File("notes.txt"));
  // The name sorts before notes.txt, so the last check can tell a file appended after the known
  // ones from a freshly sorted list.
  MakeFile(machine_dir_ / "drive_c" / "Documents and Settings" / "Ann" / "Desktop" / "late.txt");
  // The new file is on disk but not in the answer: a folder already read is answered from memory
  // until a Refresh.
  EXPECT_EQ(Answer("GetFileTree", desktop), desktop + File("notes.txt"));
  // Nothing is selected, so only the repeated ParentPath comes back, although Refresh is asked for
  // as well.
  EXPECT_EQ(
      Answer("GetFileTree", desktop + "<SelectedOnly>true</SelectedOnly><Refresh>true</Refresh>"),
      desktop);
  // What a folder gains comes after what it held.
  EXPECT_EQ(Answer("GetFileTree", desktop + "<Refresh>true</Refresh>"),
            desktop + File("notes.txt") + File("late.txt"));
}

TEST_F(FileTreeRequestsTest, ASetSelectsSubtreesAfterClearingTheParentsSubtreeAndAncestors) {
  const std::string ann = std::string("<ParentPath>") + kAnn + "</ParentPath>";
  Answer("GetFileTree", ann);
  // An empty SubTree in a selected entry stands for everything below the folder, which is why
  // notes.txt is selected in the listing that follows.
  ASSERT_FALSE(Send("SetFileTree", ann + "<FileTree><Name>Desktop</Name><Selected>true</Selected>"
                                         "<SubTree/></FileTree>")
                   .IsFault());
  // The folders leading to a selected one are listed but stay unselected themselves. C: is titled
  // by its bare name here, not " (C:)" as in the root listing.
  const std::string desktop_selected =
      "<ParentPath/>" +
      Folder("C:", Folder("Documents and Settings",
                          Folder("Ann", Folder("Desktop", File("notes.txt", true), true))));
  EXPECT_EQ(Selection(), desktop_selected);
  // The same folder sent as the node's own entry.
  ASSERT_FALSE(Send("SetFileTree", std::string("<ParentPath>") + kAnn +
                                       "\\Desktop</ParentPath><ParentDataOnly>true</ParentDataOnly>"
                                       "<Name>Desktop</Name><Selected>true</Selected>")
                   .IsFault());
  EXPECT_EQ(Selection(), desktop_selected);

  // Desktop is not mentioned, but it lies under the same parent, so its selection is cleared
  // before My Documents is selected.
  ASSERT_FALSE(Send("SetFileTree", ann + "<FileTree><Name>My Documents</Name>"
                                         "<Selected>true</Selected><SubTree/></FileTree>")
                   .IsFault());
  const std::string documents_selected =
      "<ParentPath/>" +
      Folder("C:", Folder("Documents and Settings",
                          Folder("Ann", Folder("My Documents",
                                               Folder("Plans", File("move.txt", true), true) +
                                                   File("report.txt", true),
                                               true))));
  EXPECT_EQ(Selection(), documents_selected);

  // A Get's answer sent back as its response sets the same selection.
  ASSERT_FALSE(Send("SetFileTree").IsFault());
  // A Set with no ParentPath starts at the root, and having no entries it only clears: the whole
  // selection is gone.
  EXPECT_EQ(Selection(), "<ParentPath/>");
  // Drops the repeated ParentPath and keeps the entries, so the selection is rebuilt from the root
  // by the entries alone.
  const std::string answer = documents_selected.substr(std::string("<ParentPath/>").size());
  ASSERT_FALSE(Send("GetFileTreeResponse", answer).IsFault());
  EXPECT_EQ(Selection(), documents_selected);
}

TEST_F(FileTreeRequestsTest, UnreadableRequestsAreRefusedAndChangeNothing) {
  ASSERT_FALSE(Send("SetFileTree", std::string("<ParentPath>") + kAnn +
                                       "</ParentPath><FileTree><Name>Desktop</Name>"
                                       "<Selected>true</Selected><SubTree/></FileTree>")
                   .IsFault());
  const std::string before = Selection();
  // With nothing selected, the final comparison would hold even if a refused request had cleared
  // the selection.
  ASSERT_NE(before, "<ParentPath/>");
  // In turn: an entry without a Name, an unknown element, a nameless entry nested in a valid one,
  // paths that do not exist, and an unknown icon format. The nested case shows that a request is
  // checked to its depth before it clears anything.
  const struct {
    const char* method;
    std::string body;
  } cases[] = {
      {"SetFileTree", "<FileTree><Selected>false</Selected></FileTree>"},
      {"SetFileTree", "<FileTree><Name>C:</Name><Colour/></FileTree>"},
      {"GetFileTreeResponse",
       "<FileTree><Name>C:</Name><SubTree><FileTree><Title>x</Title></FileTree></SubTree>"
       "</FileTree>"},
      {"SetFileTree", "<ParentPath>Q:\\Nowhere</ParentPath>"},
      {"GetFileTree", "<ParentPath>C:\\Nowhere</ParentPath>"},
      {"GetFolderTree", "<ParentPath>C:\\Nowhere</ParentPath>"},
      {"GetFileTree", "<Icon Format=\"Bitmap\"/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.body);
    Reply reply = Send(c.method, c.body);
    ASSERT_TRUE(reply.IsFault());
    // 87 is ERROR_INVALID_PARAMETER.
    EXPECT_EQ(reply.FaultCode(), "87");
  }
  EXPECT_EQ(Selection(), before);
}

// Every file under the machine's own records of file metadata.
std::set<fs::path> MetadataFiles() {
  // Errors end the walk instead of throwing: if the folder does not exist, the iterator starts at
  // its end and the set is empty.
  std::set<fs::path> files;
  std::error_code ignored;
  for (fs::recursive_directory_iterator
           it(EngineClientTest::machine_dir_ / ".vrnl" / "meta", ignored),
       end;
       it != end; it.increment(ignored))
    files.insert(it->path());
  return files;
}

// The machine's Z: leads to the host's whole file system; the default request (Recurse true from
// the root) walks only the machine's own drive C:, and reading it records nothing.
TEST_F(FileTreeRequestsTest, TheDefaultTreeWalksOnlyTheMachinesOwnDrivesAndWritesNothing) {
  // Without this link, the absence of Z: from the tree would prove nothing.
  ASSERT_TRUE(fs::is_symlink(machine_dir_ / "dosdevices" / "z:"));
  const std::set<fs::path> before = MetadataFiles();
  const auto start = std::chrono::steady_clock::now();
  const std::string tree = Answer("GetFileTree");
  // A generous limit for drive C: of the test machine, meant to be exceeded by a walk through the
  // host's whole file system.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_NE(tree.find("<Name>C:</Name>"), std::string::npos);
  EXPECT_NE(tree.find("<Name>report.txt</Name>"), std::string::npos);
  EXPECT_EQ(tree.find("<Name>Z:</Name>"), std::string::npos);
  // Compares the sets of paths, so a record added or removed by the listing fails the test.
  EXPECT_EQ(MetadataFiles(), before);
  // Nothing on that drive is listed either.
  Reply outside = Send("GetFileTree", "<ParentPath>Z:\\</ParentPath><Recurse>false</Recurse>");
  ASSERT_TRUE(outside.IsFault());
  // 3 is ERROR_PATH_NOT_FOUND, unlike the 87 given for a missing folder on C:.
  EXPECT_EQ(outside.FaultCode(), "3");
}

// A listing of many folders stops soon after the client cancels the engine's status, and is
// answered as cancelled.
TEST_F(FileTreeRequestsTest, ALongTreeStopsOnceTheStatusIsCancelled) {
  // 300 folders of 100 files make 30,000 entries, so that the listing is still running when the
  // cancel arrives after 200 milliseconds.
  const fs::path many = machine_dir_ / "drive_c" / "Many";
  for (int folder = 0; folder < 300; ++folder) {
    for (int file = 0; file < 100; ++file)
      MakeFile(many / ("folder " + std::to_string(folder)) / ("file " + std::to_string(file)));
  }
  const win::ComPtr<ITalvoraStatus> status = StatusObjectOf(engine_.Get());
  const auto start = std::chrono::steady_clock::now();
  // Send returns only with the reply, so the cancel has to come from another thread.
  std::thread cancel([&status] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    status->put_Cancelled(1);
  });
  Reply reply = Send("GetFileTree", "<ParentPath>C:\\Many</ParentPath>");
  const auto took = std::chrono::steady_clock::now() - start;
  // Joined before any assertion can return: destroying a std::thread that is still joinable ends
  // the program.
  cancel.join();
  std::error_code ignored;
  // TearDown removes only Ann's folder, so this tree is deleted here, ahead of the assertions that
  // might leave the test.
  fs::remove_all(many, ignored);
  ASSERT_TRUE(reply.IsFault());
  // 1223 is ERROR_CANCELLED.
  EXPECT_EQ(reply.FaultCode(), "1223");
  // The time includes the 200 milliseconds before the cancel, which leaves about 1.8 seconds for
  // the listing to notice it and answer.
  EXPECT_LT(took, std::chrono::seconds(2));
}

}  // namespace
}  // namespace engine_client
