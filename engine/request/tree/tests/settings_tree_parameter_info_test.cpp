/*
 * Checks how request bodies are read and how their parameters shape a response. A body is first
 * read over an empty private tree; the Get cases then swap in the sample tree and write with the
 * same object, while the Set cases look at what landed in the private tree. Malformed bodies must
 * end in an archive exception.
 */
#include "engine/request/tree/settings_tree_parameter_info.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/xml/tests/xml_parser_registration.h"
#include "shared/xml/tests/test_text.h"
#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_dom_element.h"

namespace {

// One item as a Get response writes it.
std::string Item(const std::string& name, bool selected, bool enabled = true) {
  // Returns the inner elements without a SettingsObject around them, because the ParentDataOnly
  // answer places them directly in a SubTree.
  return "<Name>" + name + "</Name><Selected>" + (selected ? "true" : "false") +
         "</Selected><Enabled>" + (enabled ? "true" : "false") + "</Enabled>";
}

// An item with no SubTree, an empty one (""), or one holding `sub_tree`.
std::string Object(const std::string& item, const char* sub_tree = nullptr) {
  std::string text = "<SettingsObject>" + item;
  // Null and the empty string differ: null writes no SubTree, and "" writes an empty one, as
  // expected for an item whose children are held back.
  if (sub_tree)
    text += *sub_tree ? "<SubTree>" + std::string(sub_tree) + "</SubTree>" : "<SubTree/>";
  return text + "</SettingsObject>";
}

// Desktop (partly selected: Colors selected, Wallpaper not), Mouse (not selected), Network
// (disabled and requested, with Drives, selected).
class SettingsTreeParameterInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(machine_.registered());
    tree_->InsertAtPath(SettingsObject("Colors"), "Desktop");
    tree_->InsertAtPath(SettingsObject("Wallpaper"), "Desktop");
    tree_->InsertAtPath(SettingsObject("Mouse"), "");
    tree_->InsertAtPath(SettingsObject("Drives"), "Network");
    // Clears the selection first, so that the states set below are the only choices in the sample.
    tree_->SetAllSelected(false);
    tree_->FindByPath("Desktop\\Colors")->item.SetState(SettingsObject::Selected);
    SettingsTree::Node& network = *tree_->FindByPath("Network");
    network.item.SetEnabled(false);
    network.item.SetState(SettingsObject::Unavailable);
    // Drives is Network's single child, so the front of the list is that item.
    network.children.front()->item.SetState(SettingsObject::Selected);
    // Comes after the individual states are set, since Desktop's partly selected state depends on
    // those of Colors and Wallpaper.
    tree_->UpdateStates();
  }

  // Reads the request body into fresh parameters.
  SettingsTreeParameterInfo Read(const std::string& body) {
    // Each reading gets its own tree, so nodes made for one body cannot show up in another. An
    // archive exception passes through to the caller.
    SettingsTreeParameterInfo parameters(SettingsTreePtr(new SettingsTree("", 0)));
    XMLDOMDocument document = xml_test::Load("<Method>" + body + "</Method>");
    XMLArchive archive(document.GetDocumentElement(), true, false);
    parameters.Serialize(archive);
    return parameters;
  }

  // The response of a Get with that body on the sample tree.
  std::string Answer(const std::string& body) {
    SettingsTreeParameterInfo parameters = Read(body);
    // The sample tree is put in after the reading. Reading creates a missing parent node, so with
    // the sample tree in place earlier, "Desktop\Nothing" would be created there and the case that
    // expects no items would no longer test a missing path.
    parameters.SetTree(tree_);
    XMLDOMDocument document = xml_test::Load("<Response/>");
    XMLArchive archive(document, false, false);
    parameters.Serialize(archive);
    return xml_test::Xml(document.GetDocumentElement());
  }

  xml_testing::XmlParserMachine machine_;
  SettingsTreePtr tree_{new SettingsTree("System", 0)};
};

TEST_F(SettingsTreeParameterInfoTest, GetParametersShapeTheResponse) {
  // A partly selected item is written as not selected; its state shows in the children.
  const std::string desktop = Item("Desktop", false);
  const std::string colors = Object(Item("Colors", true));
  const std::string wallpaper = Object(Item("Wallpaper", false));
  const std::string mouse = Object(Item("Mouse", false));
  const std::string network = Item("Network", false, false);
  // Below a disabled item every item is disabled.
  const std::string drives = Object(Item("Drives", true, false));
  const struct {
    const char* body;
    std::string response;
  } cases[] = {
      {"", "<ParentPath/>" + Object(desktop, (colors + wallpaper).c_str()) + mouse +
               Object(network, drives.c_str())},
      // Without Recurse an item with children gets an empty SubTree, a leaf none.
      {"<Recurse>0</Recurse>", "<ParentPath/>" + Object(desktop, "") + mouse + Object(network, "")},
      {"<ParentPath> Desktop </ParentPath>",
       "<ParentPath>Desktop</ParentPath>" + colors + wallpaper},
      {"<ParentPath>Desktop</ParentPath><ParentDataOnly>true</ParentDataOnly>",
       "<ParentPath>Desktop</ParentPath><SubTree>" + desktop + "</SubTree>"},
      // Partly selected and disabled-requested items stay, with their subtrees.
      {"<SelectedOnly>True</SelectedOnly>",
       "<ParentPath/>" + Object(desktop, colors.c_str()) + Object(network, drives.c_str())},
      // Out of order: SelectedOnly after Recurse is not read.
      {"<Recurse>false</Recurse><SelectedOnly>true</SelectedOnly>",
       "<ParentPath/>" + Object(desktop, "") + mouse + Object(network, "")},
      {"<ParentPath>Desktop\\Nothing</ParentPath>", "<ParentPath>Desktop\\Nothing</ParentPath>"},
      // The System tree has no image list: no icon, whatever the request asks.
      {"<Icon Format=\"All\" Colors=\"16\"/>", "<ParentPath/>" +
                                                   Object(desktop, (colors + wallpaper).c_str()) +
                                                   mouse + Object(network, drives.c_str())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(Answer(c.body), "<Response>" + c.response + "</Response>");
  }
}

// The parent path does not exist in the private tree, so reading has to make it before the items
// go below it. Title, Enabled and Icon are accepted in their places without failing the reading.
TEST_F(SettingsTreeParameterInfoTest, SetReadsTheSelectionBelowTheParentPath) {
  SettingsTreeParameterInfo parameters = Read(
      "<ParentPath>Desktop\\Look</ParentPath>"
      "<SettingsObject><Name>Colors</Name><Title>ignored</Title><Selected>1</Selected>"
      "<Enabled>false</Enabled><Icon Index=\"3\"/><SubTree><SettingsObject><Name>Deep</Name>"
      "</SettingsObject></SubTree></SettingsObject>"
      "<SettingsObject><Name>Fonts</Name></SettingsObject>");
  SettingsTree& read = *parameters.GetTree();
  ASSERT_NE(read.FindByPath("Desktop\\Look\\Colors"), nullptr);
  EXPECT_EQ(read.FindByPath("Desktop\\Look\\Colors")->item.GetState(), SettingsObject::Selected);
  // The body has no Recurse element, and nested items are read by default.
  EXPECT_NE(read.FindByPath("Desktop\\Look\\Colors\\Deep"), nullptr);
  // An item without a Selected element is read as unselected.
  EXPECT_EQ(read.FindByPath("Desktop\\Look\\Fonts")->item.GetState(), SettingsObject::Unselected);

  // Without Recurse the nested items are passed over.
  SettingsTreeParameterInfo flat = Read(
      "<Recurse>false</Recurse><SettingsObject><Name>Colors</Name><SubTree>"
      "<SettingsObject><Name>Deep</Name></SettingsObject></SubTree></SettingsObject>");
  EXPECT_NE(flat.GetTree()->FindByPath("Colors"), nullptr);
  EXPECT_EQ(flat.GetTree()->FindByPath("Colors\\Deep"), nullptr);
}

// The refused bodies have an item without a name, an unknown element, Enabled before Selected, an
// unknown icon format, and a path one level too deep. Order matters more inside an item than among
// the tree parameters, where a misplaced SelectedOnly is merely passed over.
TEST_F(SettingsTreeParameterInfoTest, UnreadableSelectionsAreRefused) {
  std::string too_deep;
  // Runs kMostDepth + 1 times, giving that many names and kMostDepth separators, the first count
  // refused. With a limit of 3 it would be n\n\n\n; the escaped text is a backslash and the letter
  // n, not a line break.
  for (int depth = 0; depth <= SettingsTree::kMostDepth; ++depth)
    too_deep += (depth ? "\\n" : "n");
  // Dropping the first name and its separator leaves the longest path that is still accepted.
  std::string deepest = too_deep.substr(2);
  const struct {
    std::string body;
    bool readable;
  } cases[] = {
      {"<SettingsObject><Selected>true</Selected></SettingsObject>", false},
      {"<SettingsObject><Name>A</Name><Colour/></SettingsObject>", false},
      {"<SettingsObject><Name>A</Name><Enabled>true</Enabled><Selected>1</Selected>"
       "</SettingsObject>",
       false},
      {"<Icon Format=\"Picture\"/>", false},
      {"<ParentPath>" + too_deep + "</ParentPath>", false},
      {"<ParentPath>" + deepest + "</ParentPath>", true},
  };
  for (const auto& c : cases) {
    // The trace is cut to 80 characters because the depth cases can be long.
    SCOPED_TRACE(c.body.substr(0, 80));
    bool readable = true;
    try {
      Read(c.body);
    } catch (const XMLArchiveException&) {
      readable = false;
    }
    EXPECT_EQ(readable, c.readable);
  }
}

}  // namespace
