// The settings-tree and document-list requests as the wizard sends them to the engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/module/tests/settings_engine_test.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "shared/xml/xml_dom_node.h"

namespace engine_client {
namespace {

// Sends the settings-tree, document-type and filter requests to the engine and mostly compares
// whole response bodies, so element order and sibling order are part of what is checked. Trees are
// filled item by item with Add, a Set (or the matching Get response name) changes the selection,
// and later Gets read it back. The engine keeps the trees, the selection and the filters between
// requests, so each step in a test builds on the ones before it. The document types are the
// exception: they come from registry keys the test writes itself.
constexpr char kDocuments[] = "Documents on all local drives";

// Builds the inside of a SettingsObject without its wrapper, so a caller can still append a
// SubTree after Enabled. The same text serves as request and as expected answer.
std::string Item(const std::string& name, bool selected, bool enabled = true) {
  return "<Name>" + name + "</Name><Selected>" + (selected ? "true" : "false") +
         "</Selected><Enabled>" + (enabled ? "true" : "false") + "</Enabled>";
}

class SettingsTreeRequestsTest : public SettingsEngineTest {
 protected:
  // The base SetUp has to come first, because it creates the engine that SetExecutor talks to. A
  // test that needs a running migration switches the executor later.
  void SetUp() override {
    SettingsEngineTest::SetUp();
    SetExecutor(false);
  }

  // Kind 0 puts the item in the tree GetSystemSettings reads, kind 1 in the one
  // GetApplicationSettings reads. The path creates its parents too: "Desktop\Look\Colors" alone
  // makes Desktop and Look appear. It is pasted into the XML as it stands, so it must not hold
  // markup characters.
  void Add(int kind, const std::string& path, bool enabled = true) {
    ASSERT_FALSE(Ask(engine_.Get(),
                     Request(test_requests::kAddSetting,
                             "<Kind>" + std::to_string(kind) + "</Kind><Path>" + path +
                                 "</Path><Enabled>" + (enabled ? "true" : "false") + "</Enabled>"))
                     .IsFault())
        << path;
  }

  // Returns the text of each child of the response's method element, in document order. With an
  // argument the same request first adds that filter, so the answer already contains it; without
  // one it only reads.
  std::vector<std::string> SelectedFilters(const std::string& added = std::string()) {
    std::vector<std::string> matches;
    Reply reply =
        Send(test_requests::kSelectedFilters, added.empty() ? "" : "<Add>" + added + "</Add>");
    for (XMLDOMNode child = reply.envelope.GetBody().GetMethodElement().GetFirstChild();
         child.IsValid(); child = child.GetNextSibling())
      matches.push_back(win::BstrToAnsi(win::UniqueBstr(child.GetText()).Get()).value_or(""));
    return matches;
  }
};

TEST_F(SettingsTreeRequestsTest, ASetSelectsSubtreesAndLeavesTheirAncestorsPartlySelected) {
  // Look gets two children and Desktop a second branch, so selecting Look can be told apart from
  // selecting the whole of Desktop.
  for (const char* path :
       {"Desktop\\Look\\Colors", "Desktop\\Look\\Fonts", "Desktop\\Wallpaper", "Mouse"})
    Add(0, path);
  // A disabled item is listed even in SelectedOnly answers, with Selected false; both expected
  // bodies below therefore end with Network.
  Add(0, "Network", false);
  const std::string look = "<SettingsObject>" + Item("Look", true) + "</SettingsObject>";
  // The Set and the Get response's name take the same body.
  for (const char* method : {"SetSystemSettings", "GetSystemSettingsResponse"}) {
    SCOPED_TRACE(method);
    // Wallpaper comes without a Selected element and stays unselected, and a name the tree does
    // not have is passed over without a fault.
    Reply set = Send(method, "<ParentPath>Desktop</ParentPath>" + look +
                                 "<SettingsObject><Name>Wallpaper</Name></SettingsObject>"
                                 "<SettingsObject><Name>No such item</Name>"
                                 "<Selected>true</Selected></SettingsObject>");
    ASSERT_FALSE(set.IsFault()) << set.FaultString();
    EXPECT_EQ(set.Body(), "");
    // Desktop is listed only because it leads to Look, so its own Selected is false. Colors and
    // Fonts were not named in the Set and take their selection from Look; Wallpaper and Mouse are
    // left out.
    EXPECT_EQ(Send("GetSystemSettings", "<SelectedOnly>true</SelectedOnly>").Body(),
              "<ParentPath/><SettingsObject>" + Item("Desktop", false) +
                  "<SubTree><SettingsObject>" + Item("Look", true) + "<SubTree><SettingsObject>" +
                  Item("Colors", true) + "</SettingsObject><SettingsObject>" + Item("Fonts", true) +
                  "</SettingsObject></SubTree></SettingsObject></SubTree>" +
                  "</SettingsObject><SettingsObject>" + Item("Network", false, false) +
                  "</SettingsObject>");
    // The next selection replaces this one.
    ASSERT_FALSE(
        Send(method, "<SettingsObject>" + Item("Mouse", true) + "</SettingsObject>").IsFault());
    // Desktop is gone, so the new Set cleared the old selection. Mouse stays selected into the
    // second pass, where the Set under Desktop must clear it although it lies outside that
    // ParentPath.
    EXPECT_EQ(Send("GetSystemSettings", "<SelectedOnly>true</SelectedOnly><Recurse>false</Recurse>")
                  .Body(),
              "<ParentPath/><SettingsObject>" + Item("Mouse", true) +
                  "</SettingsObject><SettingsObject>" + Item("Network", false, false) +
                  "</SettingsObject>");
  }
  // A node that does not exist answers its path alone.
  EXPECT_EQ(Send("GetSystemSettings", "<ParentPath>Printers</ParentPath>").Body(),
            "<ParentPath>Printers</ParentPath>");
}

TEST_F(SettingsTreeRequestsTest, RequestsThatCannotBeReadOrRunAreAnsweredWithAFault) {
  // One name plus 256 more gives a path of 257 names. The added text is a backslash and the letter
  // n, not a line break.
  std::string too_deep = "n";
  for (int depth = 0; depth < 256; ++depth)
    too_deep += "\\n";
  // The bodies are std::string because one of them is put together at run time. They cover a
  // refused icon format, a refused colour count, an item without a name, an unknown element in an
  // item and a path that is too deep.
  const struct {
    const char* method;
    std::string body;
    const char* fault;
  } cases[] = {
      {"GetApplicationSettings", "<Icon Format=\"Bitmap\"/>", "87"},
      {"GetFavrikSettings", "<Icon Colors=\"256\"/>", "87"},
      {"SetSystemSettings", "<SettingsObject><Selected>true</Selected></SettingsObject>", "87"},
      {"SetSystemSettings", "<SettingsObject><Name>A</Name><Colour/></SettingsObject>", "87"},
      {"GetSystemSettingsResponse", "<ParentPath>" + too_deep + "</ParentPath>", "87"},
  };
  for (const auto& c : cases) {
    // Cut to 60 characters because the body with the deep path is 538 characters long.
    SCOPED_TRACE(c.body.substr(0, 60));
    Reply reply = Send(c.method, c.body);
    ASSERT_TRUE(reply.IsFault());
    EXPECT_EQ(reply.FaultCode(), c.fault);
  }
  // While a migration runs, reading a tree is refused as busy, changing one as out of state.
  SetExecutor(true);
  for (const char* method : {"GetSystemSettings", "GetDocumentTypes", "GetApplicationDocuments"})
    EXPECT_EQ(Send(method).FaultCode(), "170") << method;
  EXPECT_EQ(Send("SetApplicationSettings").FaultCode(), "5023");
}

TEST_F(SettingsTreeRequestsTest, DocumentExtensionItemsFollowTheFileFilters) {
  // Extensions hang below an item with this fixed name under their application. "Writer\Settings"
  // lies beside it and so adds no filter.
  const std::string writer = std::string("Writer\\") + kDocuments;
  const std::string editor = std::string("Editor\\") + kDocuments;
  // Writer is added before Editor, yet the document list at the end expects Editor first.
  Add(1, writer + "\\.doc");
  Add(1, writer + "\\.dot");
  Add(1, "Writer\\Settings");
  Add(1, editor + "\\.txt");
  // An application without extension items: selecting it yields no filter, and the document list
  // leaves it out.
  Add(1, "Calculator");
  // Selecting Writer adds the filters of its extensions.
  ASSERT_FALSE(Send("SetApplicationSettings",
                    "<SettingsObject><Name>Writer</Name><Selected>true</Selected></SettingsObject>")
                   .IsFault());
  EXPECT_EQ(SelectedFilters(), (std::vector<std::string>{"*.doc", "*.dot"}));
  // A selected filter selects its extension item when the tree is read.
  EXPECT_EQ(SelectedFilters("*.txt"), (std::vector<std::string>{"*.doc", "*.dot", "*.txt"}));
  // No Set ever named .txt; it is selected here only because "*.txt" is among the filters.
  EXPECT_EQ(Send("GetApplicationSettings", "<ParentPath>" + editor + "</ParentPath>").Body(),
            "<ParentPath>" + editor + "</ParentPath><SettingsObject>" + Item(".txt", true) +
                "</SettingsObject>");
  // A new selection takes back the filters of the old one.
  ASSERT_FALSE(Send("GetApplicationSettingsResponse",
                    "<SettingsObject><Name>Calculator</Name><Selected>true</Selected>"
                    "</SettingsObject>")
                   .IsFault());
  // "*.txt" goes as well, although it came in as a filter: the read above had turned it into a
  // selected item.
  EXPECT_EQ(SelectedFilters(), std::vector<std::string>{});

  // Every application with extension items is listed, selected or not.
  EXPECT_EQ(Send("GetApplicationDocuments", "<Anything>ignored</Anything>").Body(),
            "<ApplicationDocuments><Name>Editor</Name><Title>Editor (*.txt)</Title>"
            "</ApplicationDocuments><ApplicationDocuments><Name>Writer</Name>"
            "<Title>Writer (*.doc;*.dot)</Title></ApplicationDocuments>");
}

TEST_F(SettingsTreeRequestsTest, DocumentTypesAreReadFromTheMachineOnce) {
  win::HKEY key = nullptr;
  // The extension key's default value names a class key, and that key's default value is the title
  // shown to the user. Both are needed for the type to get its name.
  ASSERT_EQ(win::RegCreateKey(win::HKEY_CLASSES_ROOT, ".vrnldoc", &key), win::ERROR_SUCCESS);
  // The length counts the characters without the terminator: 11 here, 15 for the title below.
  win::RegSetValue(key, nullptr, win::REG_SZ, "vrnldocfile", 11);
  win::RegCloseKey(key);
  ASSERT_EQ(win::RegCreateKey(win::HKEY_CLASSES_ROOT, "vrnldocfile", &key), win::ERROR_SUCCESS);
  win::RegSetValue(key, nullptr, win::REG_SZ, "Sample Document", 15);
  win::RegCloseKey(key);
  const std::string sample =
      "<DocumentType><Name>Sample Document</Name><Title>Sample Document (*.vrnldoc)</Title>"
      "</DocumentType>";
  const std::string first = Send("GetDocumentTypes").Body();
  // Searched for, not compared whole, because the machine's list holds other types too, such as
  // Folder.
  EXPECT_NE(first.find(sample), std::string::npos) << first;
  // The folder type has no wildcards.
  EXPECT_NE(first.find("<Title>Folder ()</Title>"), std::string::npos) << first;
  // Once filled, the list is not read again.
  win::RegDeleteKey(win::HKEY_CLASSES_ROOT, "vrnldocfile");
  // With both keys gone a second reading would lose the sample type, so an unchanged answer shows
  // that the list was kept.
  win::RegDeleteKey(win::HKEY_CLASSES_ROOT, ".vrnldoc");
  EXPECT_EQ(Send("GetDocumentTypes", "<Ignored/>").Body(), first);
}

}  // namespace
}  // namespace engine_client
