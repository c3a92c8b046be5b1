// The validation message tree as "GetValidation" lists it and "FixValidated" reads the user's
// choice back into it.
#include "engine/request/validation/validation_tree_parameter_info.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/request/message_tree.h"
#include "engine/request/validation/validation_parameter_infos.h"
#include "platform/xml/tests/xml_parser_registration.h"
#include "shared/xml/tests/test_text.h"
#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_dom_element.h"

namespace {

// One "Message" element; `sub_tree` null for none, "" for an empty one.
std::string Message(const std::string& name, bool selected, const char* sub_tree = nullptr) {
  // The flag is spelled as the archive writes it, and the name goes in unescaped, so names must
  // not need XML escaping.
  std::string text = "<Message><Name>" + name + "</Name><Selected>" +
                     (selected ? "true" : "false") + "</Selected>";
  // The pointer tells no element from an empty one: null adds nothing, while "" adds `<SubTree/>`,
  // the form of a group whose children are not listed.
  if (sub_tree)
    text += *sub_tree ? "<SubTree>" + std::string(sub_tree) + "</SubTree>" : "<SubTree/>";
  return text + "</Message>";
}

// Mouse holds an error; Desktop a warning and the group Colors with another one. After the
// recount Mouse (level 0) comes before Desktop (level 1), and within Desktop the message before
// the group.
class ValidationTreeParameterInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(machine_.registered());
    // Added in another order than the listing's, with the nested group first, so that the expected
    // order cannot come from insertion alone.
    tree_.AddMessage("Desktop\\Colors", MessageItem("Background missing", false, 1));
    tree_.AddMessage("Mouse", MessageItem("Speed missing", false, 0));
    tree_.AddMessage("Desktop", MessageItem("Wallpaper missing", false, 1));
  }

  // Passes a request through the parameters and returns what stands inside the response element.
  std::string Answer(const std::string& body) {
    ValidationTreeParameterInfo parameters;
    XMLDOMDocument request = xml_test::Load("<Method>" + body + "</Method>");
    XMLArchive reading(request.GetDocumentElement(), true, false);
    parameters.Serialize(reading);
    // The tree is set after the request is read: reading takes the options, and the tree is needed
    // for the listing.
    parameters.SetTree(&tree_);
    XMLDOMDocument document = xml_test::Load("<Response/>");
    XMLArchive archive(document, false, false);
    parameters.Serialize(archive);
    const std::string text = xml_test::Xml(document.GetDocumentElement());
    const std::string open = "<Response>";
    const std::string close = "</Response>";
    // Text without the expected wrapper, such as `<Response/>`, is returned whole, so that a
    // failed comparison shows it.
    if (!text.starts_with(open) || !text.ends_with(close))
      return text;
    return text.substr(open.size(), text.size() - open.size() - close.size());
  }

  // Reads a "FixValidated" body into the tree; false when it was refused as unreadable.
  bool Fix(const std::string& body) {
    // The parameters work on the fixture's tree itself, so selections stay after the call,
    // including those made before a refusal.
    FixValidatedParameterInfo parameters(tree_);
    XMLDOMDocument request = xml_test::Load("<Method>" + body + "</Method>");
    XMLArchive archive(request.GetDocumentElement(), true, false);
    // Only the archive's own exception counts as a refusal; any other one leaves the helper and
    // fails the test.
    try {
      parameters.Serialize(archive);
    } catch (const XMLArchiveException&) {
      return false;
    }
    return true;
  }

  // Tells whether a group, or the named message directly in it, is selected. A group or message
  // that does not exist also gives false, so a misspelt path would satisfy an EXPECT_FALSE.
  bool IsSelected(const std::string& group_path, const char* message = nullptr) {
    MessageNode* group = tree_.FindGroup(Path(group_path));
    if (!group)
      return false;
    if (!message)
      return group->GetItem().IsSelected();
    // Level 0 is given for warnings of level 1 too; the lookup still has to find them, as the
    // checks on "Wallpaper missing" show.
    MessageNode* found = group->FindChild(MessageItem(message, false, 0));
    return found && found->GetItem().IsSelected();
  }

  xml_testing::XmlParserMachine machine_;
  MessageTree tree_;
};

TEST_F(ValidationTreeParameterInfoTest, TheRequestShapesTheListing) {
  // Built from the inside out, because each group's text contains that of its subtree.
  const std::string colors = Message("Colors", false, Message("Background missing", false).c_str());
  const std::string desktop =
      Message("Desktop", false, (Message("Wallpaper missing", false) + colors).c_str());
  const std::string mouse = Message("Mouse", false, Message("Speed missing", false).c_str());
  // Without recursion a group keeps an empty "SubTree", which shows that it has children. A path
  // that names a message or nothing at all is no error: the answer is then the path alone.
  const struct {
    const char* body;
    std::string response;
  } kCases[] = {
      {"", "<ParentPath/>" + mouse + desktop},
      {"<Recurse>false</Recurse>",
       "<ParentPath/>" + Message("Mouse", false, "") + Message("Desktop", false, "")},
      // The root's own item has an empty name.
      {"<ParentDataOnly>true</ParentDataOnly>",
       "<ParentPath/><Message><Name/><Selected>false</Selected></Message>"},
      {"<ParentPath>Desktop</ParentPath><ParentDataOnly>true</ParentDataOnly>",
       "<ParentPath>Desktop</ParentPath>" + Message("Desktop", false)},
      {"<ParentPath>Desktop\\Colors</ParentPath>",
       "<ParentPath>Desktop\\Colors</ParentPath>" + Message("Background missing", false)},
      {"<ParentPath>Desktop\\Wallpaper missing</ParentPath>",
       "<ParentPath>Desktop\\Wallpaper missing</ParentPath>"},
      {"<ParentPath>Printers</ParentPath>", "<ParentPath>Printers</ParentPath>"},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(Answer(c.body), c.response) << c.body;
}

TEST_F(ValidationTreeParameterInfoTest, SelectedOnlyLeavesOutUnselectedItemsWithTheirSubtrees) {
  // Sent without a subtree, yet it selects all below Desktop, which the next step relies on.
  ASSERT_TRUE(Fix(Message("Desktop", true)));
  // Only the group's own item is cleared; its message stays selected. The answer must still leave
  // out both, because an unselected item is passed over before its children are looked at.
  tree_.FindGroup(Path("Desktop\\Colors"))->GetItem().SetSelected(false);
  EXPECT_EQ(Answer("<SelectedOnly>true</SelectedOnly>"),
            "<ParentPath/>" + Message("Desktop", true, Message("Wallpaper missing", true).c_str()));
}

TEST_F(ValidationTreeParameterInfoTest, ASelectedGroupSelectsEverythingBelowIt) {
  // The message sent back unselected is selected with its group all the same.
  ASSERT_TRUE(Fix("<ParentPath/>" +
                  Message("Mouse", false, Message("Speed missing", false).c_str()) +
                  Message("Desktop", true, Message("Wallpaper missing", false).c_str())));
  EXPECT_TRUE(IsSelected("Desktop"));
  EXPECT_TRUE(IsSelected("Desktop", "Wallpaper missing"));
  EXPECT_TRUE(IsSelected("Desktop\\Colors"));
  EXPECT_TRUE(IsSelected("Desktop\\Colors", "Background missing"));
  // Mouse was sent back unselected, so selecting its sibling Desktop must not reach it.
  EXPECT_FALSE(IsSelected("Mouse"));
  EXPECT_FALSE(IsSelected("Mouse", "Speed missing"));

  // A group marked not selected is deselected; the items below it keep their choice.
  ASSERT_TRUE(Fix(Message("Desktop", false)));
  // Selection spreads downwards but deselection does not, so Colors keeps the state it got from
  // the first call.
  EXPECT_FALSE(IsSelected("Desktop"));
  EXPECT_TRUE(IsSelected("Desktop\\Colors"));
}

TEST_F(ValidationTreeParameterInfoTest, ASubTreeBelowWhatNamesNoGroupIsUnreadable) {
  // Each body starts with a readable Mouse element, so the refusal comes after a change was
  // already made to the tree.
  const struct {
    const char* name;
    std::string body;
  } kCases[] = {
      {"a message", Message("Mouse", true) + Message("Speed missing", false, "")},
      {"nothing", Message("Mouse", true) + Message("Printers", false, "")},
      {"an item without a name", Message("Mouse", true) + "<Message><Selected>true</Selected>"
                                                          "</Message>"},
      {"an unknown element", Message("Mouse", true) + "<Message><Name>Desktop</Name><Other/>"
                                                      "</Message>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, or the selection left by the case before would satisfy the check
    // below.
    tree_.FindGroup(Path("Mouse"))->GetItem().SetSelected(false);
    EXPECT_FALSE(Fix(c.body));
    // What was read before stays.
    EXPECT_TRUE(IsSelected("Mouse"));
  }
  // Here the message itself is readable; the request is refused because ParentPath names no group
  // to read it into.
  EXPECT_FALSE(Fix("<ParentPath>Printers</ParentPath>" + Message("Mouse", true)));
}

}  // namespace
