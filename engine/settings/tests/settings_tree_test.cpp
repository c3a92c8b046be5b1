/*
 * Tests a settings tree on its own: inserting and finding nodes by path, deriving states, pruning,
 * merging, assigning icons, and writing and reading the archive and XML forms. Names are compared
 * without regard to case and siblings are kept sorted, and lookup, merging and both readers build
 * on that. Changing the state of a node does not touch its parents; UpdateStates derives theirs
 * from the children. The binary form is checked byte by byte against data laid out by hand, and
 * damaged or too deeply nested input must be refused with an exception.
 */
#include "engine/settings/settings_tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/kyvfile/quor_file_image_list.h"
#include "engine/kyvfile/tests/icon_machine.h"
#include "engine/request/icon_format_parameter_info.h"
#include "platform/mfc/exception.h"
#include "platform/win/error.h"

namespace {

using Node = SettingsTree::Node;
using State = SettingsObject::State;

class SettingsTreeTest : public IconMachineTest {
 protected:
  // Adds `name` below `parent` in the given state.
  Node& Add(const std::string& parent, const std::string& name, State state = State::Selected) {
    // The nodes share one script and start with icon -1, the value of an item that has no icon
    // yet. Nodes made on the way to `parent` do not get the state set below.
    Node& node = tree_.InsertAtPath(
        SettingsObject(name, "Store", "Apply", "Validate", "Apps\\office.vsc", -1), parent);
    node.item.SetState(state);
    return node;
  }

  // The names of the children of the node at `path`, in order.
  std::vector<std::string> Names(SettingsTree& tree, const std::string& path) {
    // A missing path and a node without children both give an empty list, so an empty result alone
    // does not show that the node exists.
    std::vector<std::string> names;
    Node* node = tree.FindByPath(path);
    if (node) {
      for (const auto& child : node->children)
        names.push_back(child->item.GetName());
    }
    return names;
  }

  std::string TreeXml(SettingsTree& tree, const SettingsTree::XMLOptions& options) {
    return WriteXml(
        [&](XMLArchive& archive) { tree.SerializeNodeXML(archive, tree.GetRoot(), options); });
  }

  // The archive's cause when reading `bytes` into a new tree throws; 0 otherwise.
  int ReadCause(const std::vector<unsigned char>& bytes) {
    // Reading goes into a new tree on each call, so a failed read cannot affect the next case.
    SettingsTree read("Application", 1);
    try {
      Load(bytes, [&](mfc::CArchive& archive) { read.Serialize(archive); });
    } catch (const mfc::CArchiveException& e) {
      return e.m_cause;
    }
    return 0;
  }

  // The XMLArchiveException's Win32 error when reading `xml` into a new tree throws; 0 otherwise.
  std::uint32_t ReadXmlError(const std::string& xml, SettingsTree* into = nullptr) {
    SettingsTree read("Application", 1);
    // A test that wants to look at the result passes its own tree; otherwise a scratch tree is
    // used and dropped.
    SettingsTree& tree = into ? *into : read;
    // A document has a single root element, so the wrapper lets `xml` hold several items side by
    // side.
    const XMLDOMDocument document = xml_test::Load("<r>" + xml + "</r>");
    XMLArchive archive(document.GetDocumentElement(), true, false);
    try {
      tree.SerializeXML(archive, true);
    } catch (const XMLArchiveException& e) {
      // This also checks the exception's own code, so a caller that compares the Win32 error
      // covers both.
      EXPECT_EQ(e.GetCode(), XMLArchiveException::kReadFailed);
      return e.GetError();
    }
    return 0;
  }

  SettingsTree tree_{"Application", 1};
};

TEST_F(SettingsTreeTest, ChildrenStayInCaseInsensitiveOrder) {
  for (const char* name : {"beta", "Zeta", "alpha", "Gamma", "_under", "ALPHA"})
    Add("", name);
  // Six names give five nodes, as "ALPHA" meets "alpha" and the first spelling stays. "_" (0x5F)
  // sorts before lower-case letters (from 0x61) but after upper-case ones, so its place at the
  // front shows that names are compared in lower case.
  EXPECT_EQ(Names(tree_, ""),
            (std::vector<std::string>{"_under", "alpha", "beta", "Gamma", "Zeta"}));
  // A path makes the missing nodes and is matched without regard to case.
  Node& word = Add("Office\\Word", ".doc");
  Add("OFFICE\\word", ".txt");
  EXPECT_EQ(Names(tree_, "office\\WORD"), (std::vector<std::string>{".doc", ".txt"}));
  // Comparing addresses shows that the second insertion through "OFFICE\\word" reused the nodes
  // and left the first one in place.
  EXPECT_EQ(tree_.FindByPath("Office\\Word\\.DOC"), &word);
  EXPECT_EQ(tree_.FindByPath("Office\\Excel"), nullptr);
  EXPECT_EQ(tree_.FindByPath(""), &tree_.GetRoot());
  EXPECT_EQ(SettingsTree::PathOf(word, false), "Office\\Word\\.doc");
  EXPECT_EQ(SettingsTree::PathOf(word, true), "Application\\Office\\Word\\.doc");
  // The kind is found from a node alone, although it belongs to the tree as a whole.
  EXPECT_EQ(SettingsTree::GetTreeKind(word), 1);
  // Inserting is enough to mark the tree built; no detection ran here.
  EXPECT_TRUE(tree_.IsBuilt());
  // Made intermediate nodes carry the new item's script but no functions.
  const SettingsObject& office = tree_.FindByPath("Office")->item;
  EXPECT_EQ(office.GetScriptName(), "office.vsc");
  EXPECT_EQ(office.GetStoreFunction(), "");

  // An equal name inserted as a copy goes before the existing one.
  Node copy(SettingsObject("Beta"));
  // Unlike InsertAtPath, InsertChild does not merge equal names. It returns the index of the copy,
  // which is valid until the children change again.
  std::size_t at = SettingsTree::InsertChild(tree_.GetRoot(), copy);
  EXPECT_EQ(tree_.GetRoot().children[at]->item.GetName(), "Beta");
  EXPECT_EQ(tree_.GetRoot().children[at + 1]->item.GetName(), "beta");
  // The copy must point to its new parent, or paths and kinds looked up from it would go wrong.
  EXPECT_EQ(tree_.GetRoot().children[at]->parent, &tree_.GetRoot());
}

TEST_F(SettingsTreeTest, FindChildBySearch) {
  for (const char* name : {"a", "c", "e", "g"})
    Add("", name);
  // The missing names cover a gap between two children ("b"), a place before the first ("0") and
  // one after the last ("z"); they give -1, not the place where the name would go.
  const struct {
    const char* name;
    int position;
  } cases[] = {{"a", 0}, {"C", 1}, {"e", 2}, {"G", 3}, {"b", -1}, {"0", -1}, {"z", -1}};
  for (const auto& c : cases)
    EXPECT_EQ(SettingsTree::FindChild(tree_.GetRoot(), SettingsObject(c.name)), c.position)
        << c.name;
  EXPECT_EQ(SettingsTree::FindChild(*tree_.FindByPath("a"), SettingsObject("a")), -1);
}

TEST_F(SettingsTreeTest, UpdateStatesFromTheChildren) {
  constexpr State S = State::Selected, U = State::Unselected, P = State::PartlySelected,
                  N = State::Unavailable;
  // Unavailable children are ignored: {N, U} counts as {U}, and with {N, N} the parent keeps its
  // state. An Unavailable parent stays so. A Selected parent remains Selected only while its
  // available children are all Selected; a mix makes it PartlySelected.
  const struct {
    std::vector<State> children;
    State before;
    State after;
  } cases[] = {
      {{S, S}, U, P},  // all selected under an unselected node: partly, not selected
      {{S, S}, S, S}, {{S, S}, N, N}, {{U, U}, S, U}, {{S, U}, S, P},
      {{P, S}, S, P}, {{N, N}, S, S}, {{N, U}, S, U}, {{N, S}, U, P},
  };
  for (const auto& c : cases) {
    SettingsTree tree("System", 0);
    Node& parent = tree.InsertAtPath(SettingsObject("Parent"), "");
    parent.item.SetState(c.before);
    for (std::size_t i = 0; i < c.children.size(); ++i)
      tree.InsertAtPath(SettingsObject("Child" + std::to_string(i)), "Parent")
          .item.SetState(c.children[i]);
    tree.UpdateStates();
    // The pointer difference is the index of the failing row.
    EXPECT_EQ(parent.item.GetState(), c.after) << &c - cases;
  }

  // A disabled node disables its children; selecting never changes a disabled node, but
  // still reaches below it, and only changes of the top level count.
  Node& parent = Add("", "Parent", State::Unselected);
  Add("Parent", "Child", State::Unselected);
  Add("Parent\\Child", "Grandchild", State::Unselected);
  // The parent is disabled only after its branch exists; UpdateStates then passes this on to
  // Child.
  parent.item.SetEnabled(false);
  tree_.UpdateStates();
  Node& child = *tree_.FindByPath("Parent\\Child");
  EXPECT_FALSE(child.item.IsEnabled());
  // Parent is the only node at the top level and cannot change, so the result is false even though
  // Grandchild below it does become selected.
  EXPECT_FALSE(tree_.SetAllSelected(true));
  EXPECT_EQ(parent.item.GetState(), State::Unselected);
  EXPECT_EQ(child.item.GetState(), State::Unselected);
  // One UpdateStates call has disabled Child but not Grandchild, which is therefore still free to
  // be selected.
  EXPECT_EQ(tree_.FindByPath("Parent\\Child\\Grandchild")->item.GetState(), State::Selected);
  Add("", "Other", State::Unselected);
  EXPECT_TRUE(tree_.SetAllSelected(true));
  // The previous call has already selected Other, so nothing changes at the top level and the
  // result is false.
  EXPECT_FALSE(tree_.SetAllSelected(true));
  // The finder holds just the flag and the value to test for. Items are looked at during the call,
  // so Other can be flagged after the finder is made.
  SettingsTree::FlagFind flagged(0x10, true);
  tree_.FindByPath("Other")->item.SetFlags(0x10, true);
  EXPECT_TRUE(tree_.SetAllSelected(false, &flagged));
  EXPECT_EQ(tree_.FindByPath("Other")->item.GetState(), State::Unselected);
}

TEST_F(SettingsTreeTest, PruneRemovesMatchesAndUnselectsEmptiedParents) {
  Add("", "Kept", State::PartlySelected);
  Add("Kept", "On", State::Selected);
  Add("Kept", "Off", State::Unselected);
  Add("", "Emptied", State::PartlySelected);
  Add("Emptied", "Off", State::Unselected);
  Add("", "Leaf", State::Selected);
  // The argument true removes Unselected nodes and false removes Selected ones; the returned state
  // is the root's. PartlySelected nodes such as Emptied are not removed themselves, only searched.
  EXPECT_EQ(tree_.Prune(true), State::Unselected);  // the root itself was unselected
  EXPECT_EQ(Names(tree_, ""), (std::vector<std::string>{"Emptied", "Kept", "Leaf"}));
  EXPECT_EQ(Names(tree_, "Kept"), (std::vector<std::string>{"On"}));
  EXPECT_EQ(Names(tree_, "Emptied"), std::vector<std::string>{});
  EXPECT_EQ(tree_.FindByPath("Kept")->item.GetState(), State::PartlySelected);
  // Losing its last child turns a partly selected node into an Unselected one, since nothing below
  // it is chosen any more.
  EXPECT_EQ(tree_.FindByPath("Emptied")->item.GetState(), State::Unselected);
  // Without children a node keeps its state; a second prune removes the selected ones.
  EXPECT_EQ(tree_.Prune(false), State::Unselected);
  // "On" and "Leaf" were Selected and go. Kept was only partly selected, so it stays and becomes
  // Unselected now that it is empty.
  EXPECT_EQ(Names(tree_, ""), (std::vector<std::string>{"Emptied", "Kept"}));
  EXPECT_EQ(tree_.FindByPath("Kept")->item.GetState(), State::Unselected);
}

TEST_F(SettingsTreeTest, ArchiveFormLeavesOutUnselectedChildren) {
  Node& office = Add("", "Office", State::PartlySelected);
  office.item.SetDetectedFile("winword.exe");
  office.item.SetCompiledScriptPath("office.vsb");
  Add("Office", "Word", State::Selected);
  Add("Office", "Excel", State::Unselected);
  tree_.SetGuidedMigration(true);

  // Lays out one item in archive order. The functions are passed as store, apply, validate but
  // written as apply, validate, store, with other fields in between, hence the indices 1, 2 and 0.
  auto item_bytes = [](std::vector<unsigned char>& bytes, const std::string& name,
                       std::int32_t icon, State state, const std::string& script,
                       const std::vector<std::string>& functions, const std::string& compiled,
                       const std::string& detected) {
    PutTag(bytes, "STO2");
    PutText(bytes, functions[1]);
    PutLong(bytes, icon);
    PutLong(bytes, state);
    PutText(bytes, name);
    PutText(bytes, script);
    PutText(bytes, functions[2]);
    PutText(bytes, functions[0]);
    PutText(bytes, compiled);
    PutText(bytes, detected);
  };
  const std::vector<std::string> none = {"", "", ""};
  const std::vector<std::string> functions = {"Store", "Apply", "Validate"};
  std::vector<unsigned char> expected;
  // A node's child count comes before its item. The root has one child, Office.
  PutLong(expected, 1);
  item_bytes(expected, "Application", 1, State::Unselected, "", none, "", "");
  // The 1 says that a child follows. The 2 is Office's child count, which still includes the Excel
  // left out below.
  PutLong(expected, 1);
  PutLong(expected, 2);
  item_bytes(expected, "Office", -1, State::PartlySelected, "Apps\\office.vsc", functions,
             "office.vsb", "winword.exe");
  // -1 takes the place of the unselected Excel, so the reader still finds as many entries as were
  // announced. Excel comes before Word because children are sorted.
  PutLong(expected, -1);  // Excel
  PutLong(expected, 1);
  // A node without children writes -1 as its count, not 0.
  PutLong(expected, -1);
  item_bytes(expected, "Word", -1, State::Selected, "Apps\\office.vsc", functions, "", "");
  PutLong(expected, 1);  // guided migration
  const auto bytes = Store([&](mfc::CArchive& archive) { tree_.Serialize(archive); });
  EXPECT_EQ(bytes, expected);

  // The reader keeps its own title and kind, and recomputes the states.
  SettingsTree read("Favrik", 2);
  Load(bytes, [&](mfc::CArchive& archive) { read.Serialize(archive); });
  EXPECT_EQ(read.GetRoot().item.GetName(), "Favrik");
  EXPECT_EQ(read.GetRoot().item.GetIcon(), 2);
  EXPECT_TRUE(read.IsBuilt());
  EXPECT_TRUE(read.IsGuidedMigration());
  EXPECT_EQ(Names(read, "Office"), std::vector<std::string>{"Word"});
  const SettingsObject& office_read = read.FindByPath("Office")->item;
  EXPECT_EQ(office_read.GetDetectedFile(), "winword.exe");
  EXPECT_EQ(office_read.GetCompiledScriptPath(), "office.vsb");
  EXPECT_EQ(office_read.GetValidateFunction(), "Validate");
  EXPECT_EQ(office_read.GetState(), State::PartlySelected);
  // The root was written as Unselected. That it is now PartlySelected shows that the states are
  // derived again after reading.
  EXPECT_EQ(read.GetRoot().item.GetState(), State::PartlySelected);
}

TEST_F(SettingsTreeTest, ArchiveReadingAcceptsTheFirstFormAndRefusesDamage) {
  // Builds by hand an archive of a root with one childless item. The tag, the marker in front of
  // the child and the last text can be varied, to give older or damaged forms.
  auto tree_with_item = [](const char(&tag)[5], std::int32_t marker, bool detected) {
    std::vector<unsigned char> bytes;
    PutLong(bytes, 1);
    PutTag(bytes, "STO2");
    PutText(bytes, "");
    PutLong(bytes, 1);
    PutLong(bytes, 1);
    for (const char* text : {"Root", "", "", "", "", ""})
      PutText(bytes, text);
    PutLong(bytes, marker);
    PutLong(bytes, -1);
    PutTag(bytes, tag);
    PutText(bytes, "Apply");
    PutLong(bytes, 4);
    PutLong(bytes, 0);
    for (const char* text : {"Item", "item.vsc", "Validate", "Store", "item.vsb"})
      PutText(bytes, text);
    // The STO1 form ends with the compiled script's path; the detected file is a field of STO2
    // only.
    if (detected)
      PutText(bytes, "item.exe");
    PutLong(bytes, 0);
    return bytes;
  };
  SettingsTree read("System", 0);
  // If the reader expected a detected file here, it would take the bytes of the closing
  // guided-migration value for a text. For STO1 it has to leave the field empty instead.
  Load(tree_with_item("STO1", 1, false), [&](mfc::CArchive& archive) { read.Serialize(archive); });
  const SettingsObject& item = read.FindByPath("Item")->item;
  EXPECT_EQ(item.GetDetectedFile(), "");
  EXPECT_EQ(item.GetCompiledScriptPath(), "item.vsb");
  EXPECT_EQ(item.GetIcon(), 4);
  EXPECT_TRUE(item.IsEnabled());

  // This is the control: the same bytes with a known tag and marker read without an exception, so
  // the next two fail because of the tag and the marker alone.
  EXPECT_EQ(ReadCause(tree_with_item("STO2", 1, true)), 0);
  EXPECT_EQ(ReadCause(tree_with_item("STO3", 1, true)), mfc::CArchiveException::badSchema);
  // The marker must be 1 (child follows) or -1 (child left out); 2 is neither.
  EXPECT_EQ(ReadCause(tree_with_item("STO2", 2, true)), mfc::CArchiveException::badSchema);
}

// A crafted file may nest nodes without end or announce any number of children: both are
// refused before they exhaust the stack.
TEST_F(SettingsTreeTest, ArchiveReadingBoundsDepthAndWidth) {
  auto chain = [](int depth, std::int32_t last_count) {
    SettingsTree tree("System", 0);
    std::string path;
    for (int i = 0; i < depth; ++i) {
      // Each node is selected because unselected children are left out of the archive, which would
      // cut the chain short.
      tree.InsertAtPath(SettingsObject("n"), path).item.SetState(State::Selected);
      path += path.empty() ? "n" : "\\n";
    }
    auto bytes = Store([&](mfc::CArchive& archive) { tree.Serialize(archive); });
    if (last_count) {
      // The deepest node's "no children" count, just before its item tag.
      for (std::size_t at = bytes.size() - 4; at >= 4; --at) {
        // The search runs backwards from the end. A node is written before its children, so the
        // first tag met is that of the deepest node.
        if (std::string(bytes.begin() + at, bytes.begin() + at + 4) == "STO2") {
          // The count is stored in the four bytes before the tag, lowest byte first: 0x7FFFFFFF
          // becomes FF FF FF 7F.
          for (int i = 0; i < 4; ++i)
            bytes[at - 4 + i] = static_cast<unsigned char>(last_count >> (8 * i));
          break;
        }
      }
    }
    return bytes;
  };
  // The limit is inclusive: a chain of exactly kMostDepth nodes still reads, and one more is
  // refused.
  EXPECT_EQ(ReadCause(chain(SettingsTree::kMostDepth, 0)), 0);
  EXPECT_EQ(ReadCause(chain(SettingsTree::kMostDepth + 1, 0)), mfc::CArchiveException::badSchema);
  EXPECT_EQ(ReadCause(chain(3, SettingsTree::kMostChildren + 1)),
            mfc::CArchiveException::badSchema);
  // The largest positive 32-bit count has to be refused as well, although no such number of
  // children follows in the data.
  EXPECT_EQ(ReadCause(chain(3, 0x7FFFFFFF)), mfc::CArchiveException::badSchema);
}

TEST_F(SettingsTreeTest, XmlFormRoundTrip) {
  Add("", "Office", State::PartlySelected);
  Add("Office", "Word", State::Selected);
  Add("Office", "Excel", State::Unavailable);
  Add("", "Games", State::Unselected).item.SetEnabled(false);

  SettingsTree::XMLOptions all;
  // Selected is true only for the state Selected, so the partly selected Office and the
  // unavailable Excel are both written as false.
  const std::string office =
      "<SettingsObject><Name>Office</Name><Selected>false</Selected><Enabled>true</Enabled>"
      "<SubTree><SettingsObject><Name>Excel</Name><Selected>false</Selected>"
      "<Enabled>true</Enabled></SettingsObject><SettingsObject><Name>Word</Name>"
      "<Selected>true</Selected><Enabled>true</Enabled></SettingsObject></SubTree>"
      "</SettingsObject>";
  const std::string games =
      "<SettingsObject><Name>Games</Name><Selected>false</Selected><Enabled>false</Enabled>"
      "</SettingsObject>";
  // Games was added last but is written first, because the children are sorted by name.
  EXPECT_EQ(TreeXml(tree_, all), games + office);

  // With selected_only the unselected Games disappears, while a partly selected node counts as
  // chosen. Without recursion Office keeps an empty SubTree, which still shows that it has
  // children.
  SettingsTree::XMLOptions shallow_selected;
  shallow_selected.recurse = false;
  shallow_selected.selected_only = true;
  EXPECT_EQ(TreeXml(tree_, shallow_selected),
            "<SettingsObject><Name>Office</Name><Selected>false</Selected>"
            "<Enabled>true</Enabled><SubTree/></SettingsObject>");
  SettingsTree::XMLOptions parent_only;
  // Only the node's own fields are written, placed directly in a SubTree element without the
  // SettingsObject around them.
  parent_only.parent_data_only = true;
  EXPECT_EQ(WriteXml([&](XMLArchive& archive) {
              tree_.SerializeNodeXML(archive, *tree_.FindByPath("Games"), parent_only);
            }),
            "<SubTree><Name>Games</Name><Selected>false</Selected><Enabled>false</Enabled>"
            "</SubTree>");

  // Read back, only names and selections survive: partly selected reads as unselected.
  SettingsTree read("Application", 1);
  // The reader accepts the Title and Icon elements and items that lack Selected or Enabled; Excel
  // here has neither.
  EXPECT_EQ(ReadXmlError("<SettingsObject><Name>Office</Name><Title>t</Title>"
                         "<Selected>false</Selected><Enabled>true</Enabled>"
                         "<SubTree><SettingsObject><Name>Word</Name><Selected>true</Selected>"
                         "</SettingsObject><SettingsObject><Name>Excel</Name>"
                         "<Icon Index=\"3\"/></SettingsObject></SubTree></SettingsObject>" +
                             games,
                         &read),
            0u);
  EXPECT_EQ(Names(read, ""), (std::vector<std::string>{"Games", "Office"}));
  // Word comes first in the XML, but items are sorted in as they are read.
  EXPECT_EQ(Names(read, "Office"), (std::vector<std::string>{"Excel", "Word"}));
  // Unlike the archive reader, the XML reader does not derive parent states: Office stays
  // Unselected above the selected Word.
  EXPECT_EQ(read.FindByPath("Office")->item.GetState(), State::Unselected);
  EXPECT_EQ(read.FindByPath("Office\\Word")->item.GetState(), State::Selected);
  // Games was written with Enabled false; the value is accepted but not applied.
  EXPECT_TRUE(read.FindByPath("Games")->item.IsEnabled());
}

TEST_F(SettingsTreeTest, XmlReadingRefusesBadItemsAndBoundsDepth) {
  // An item without a name cannot be placed in the tree, so the read has to fail.
  EXPECT_NE(ReadXmlError("<SettingsObject><Selected>true</Selected></SettingsObject>"), 0u);
  EXPECT_EQ(ReadXmlError("<SettingsObject><Name>a</Name><Extra/></SettingsObject>"),
            win::ERROR_INVALID_DATA);
  // Nested deeper than a parser of text allows: the document is built element by element.
  auto read_nested = [](int depth) -> std::uint32_t {
    const XMLDOMDocument document = xml_test::Load("<r/>");
    {
      XMLArchive writer(document.GetDocumentElement(), false, false);
      // One level is an item holding its name and a SubTree, into which the next item goes.
      for (int i = 0; i < depth; ++i) {
        writer.BeginElement("SettingsObject");
        writer << XMLArchive::Tag("Name") << "n";
        writer.BeginElement("SubTree");
      }
      // Each level opened two elements, SettingsObject and SubTree, so twice the depth has to be
      // closed.
      for (int i = 0; i < 2 * depth; ++i)
        writer.EndElement();
    }
    SettingsTree tree("System", 0);
    XMLArchive reader(document.GetDocumentElement(), true, false);
    try {
      tree.SerializeXML(reader, true);
    } catch (const XMLArchiveException& e) {
      return e.GetError();
    }
    return 0;
  };
  // The depth limit is the same inclusive one as in the archive form: kMostDepth levels read, one
  // more is refused.
  EXPECT_EQ(read_nested(SettingsTree::kMostDepth), 0u);
  EXPECT_EQ(read_nested(SettingsTree::kMostDepth + 1), win::ERROR_INVALID_DATA);
}

TEST_F(SettingsTreeTest, IconsByExtensionDetectedFileAndParent) {
  QuorFileImageList list(false, false);
  ASSERT_TRUE(list.Create());
  IconFormatParameterInfo icons;
  icons.SetImageList(&list);
  icons.SetFormat(IconFormatParameterInfo::kPath);
  icons.SetIconKind(2);

  Node& office = Add("", "Office");
  Node& document = Add("Office", ".doc");
  Node& detected = Add("Office", "Templates");
  detected.item.SetDetectedFile("C:\\Templates\\normal.dot");
  Node& plain = Add("Office", "Options");
  Node& top = Add("", "Stray applications");
  // Office gets an icon of its own so that Options, which has neither an extension nor a detected
  // file, has something to inherit.
  office.item.SetIcon(5);
  const struct {
    Node* node;
    std::int32_t format;
    std::int32_t icon;
  } cases[] = {
      {&document, IconFormatParameterInfo::kPath, 0},  // a document extension
      {&detected, IconFormatParameterInfo::kPath, 0},
      {&plain, IconFormatParameterInfo::kPath, 5},    // the parent's
      {&top, IconFormatParameterInfo::kPath, 13},     // the default below the root
      {&top, IconFormatParameterInfo::kImage, 14},    // a special name
      {&plain, IconFormatParameterInfo::kImage, 14},  // no key
      {&document, IconFormatParameterInfo::kImage, 0},
  };
  for (const auto& c : cases) {
    // The same node can give different icons by format: Options takes its parent's 5 for kPath but
    // gets 14 for kImage, where the parent is not asked.
    icons.SetFormat(c.format);
    EXPECT_EQ(SettingsTree::LookupIcon(*c.node, icons), c.icon)
        << c.node->item.GetName() << " " << c.format;
  }
  icons.SetFormat(IconFormatParameterInfo::kPath);
  // Without an icon on the parent, the lookup for Options falls through to the default, 13,
  // instead of returning the parent's -1.
  office.item.SetIcon(-1);
  EXPECT_EQ(SettingsTree::LookupIcon(plain, icons), 13);
  // The names of the user's desktop and Start Menu folders, in any case.
  EXPECT_EQ(SettingsTree::GetSpecialIcon("DESKTOP", icons), 12);
  EXPECT_EQ(SettingsTree::GetSpecialIcon("start menu", icons), 15);
  EXPECT_EQ(SettingsTree::GetSpecialIcon("Office", icons), -1);

  // Written items get their icons once and keep them.
  icons.SetFormat(IconFormatParameterInfo::kIndex);
  SettingsTree::XMLOptions options;
  options.icons = &icons;
  list.ResetSentIcons();
  const std::string xml = TreeXml(tree_, options);
  EXPECT_NE(xml.find("<Name>.doc</Name><Selected>true</Selected><Enabled>true</Enabled>"
                     "<Icon Index=\"0\"><Path Number=\"-1\">shell32.dll</Path></Icon>"),
            std::string::npos)
      << xml;
  // Writing the XML stores the icons in the items: the document now has 0, and Office, which was
  // set back to -1 above, has the default 13.
  EXPECT_EQ(document.item.GetIcon(), 0);
  EXPECT_EQ(office.item.GetIcon(), 13);
  tree_.ResetIcons();
  EXPECT_EQ(document.item.GetIcon(), -1);
  // ResetIcons spares the root, whose icon is the tree's kind and not a looked-up one.
  EXPECT_EQ(tree_.GetRoot().item.GetIcon(), 1);
  top.item.SetState(State::Unselected);
  icons.SetFormat(IconFormatParameterInfo::kPath);
  // With true, unselected items are skipped, so the top item keeps -1 while the selected Options
  // gets its 13.
  tree_.AssignIcons(true, icons);
  EXPECT_EQ(top.item.GetIcon(), -1);
  EXPECT_EQ(plain.item.GetIcon(), 13);
}

TEST_F(SettingsTreeTest, DocumentWildcards) {
  Node& word = Add("", "Word");
  Add("Word", "Documents");
  Add("Word\\Documents", ".doc", State::Selected);
  Add("Word\\Documents", ".RTF", State::Unselected);
  Add("Word\\Documents", ".dot", State::PartlySelected);
  // The children of the named item are joined in tree order with a "*" in front. Sorting ignores
  // case, so ".RTF" comes last and keeps its spelling.
  EXPECT_EQ(GetDocumentWildcards(word, "documents", false), "*.doc;*.dot;*.RTF");
  // Only fully selected extensions count here; the partly selected ".dot" is left out like the
  // unselected ".RTF".
  EXPECT_EQ(GetDocumentWildcards(word, "Documents", true), "*.doc");
  // A missing documents item gives an empty string, and so does a node without children, as below.
  EXPECT_EQ(GetDocumentWildcards(word, "Other", false), "");
  EXPECT_EQ(GetDocumentWildcards(*tree_.FindByPath("Word\\Documents\\.doc"), "x", false), "");
}

TEST_F(SettingsTreeTest, MergingASecondDefinition) {
  Node& first = tree_.InsertAtPath(SettingsObject("Item", "S1", "A1", "V1", "a\\one.vsc", 0), "");
  first.item.SetDetectedFile("one.exe");
  // "b\\ONE.vsc" counts as the same script as "a\\one.vsc": only the file name is compared,
  // without regard to case. A second definition from the same script adds to the item, so its
  // empty texts leave the old ones in place and "A2" replaces "A1".
  SettingsObject same_script("ITEM", "", "A2", "", "b\\ONE.vsc", 7);
  same_script.SetFlags(0x03, true);
  EXPECT_EQ(&tree_.InsertAtPath(same_script, ""), &first);
  EXPECT_EQ(first.item.GetApplyFunction(), "A2");
  EXPECT_EQ(first.item.GetStoreFunction(), "S1");
  EXPECT_EQ(first.item.GetScriptPath(), "a\\one.vsc");
  EXPECT_EQ(first.item.GetDetectedFile(), "one.exe");
  EXPECT_EQ(first.item.GetIcon(), 7);
  // Of the flags 0x03 only 0x01 is taken over; the bit 0x02 is not passed on by a merge.
  EXPECT_EQ(first.item.GetFlags(), 0x01u);
  EXPECT_EQ(first.item.GetName(), "Item");
  // Another script name means a new definition. Its functions replace the old ones even where they
  // are empty, so "A2" gives way to "", its script path is taken over and the detected file is
  // cleared. The icon stays at 7.
  tree_.InsertAtPath(SettingsObject("item", "", "", "V3", "two.vsc", 9), "");
  EXPECT_EQ(first.item.GetApplyFunction(), "");
  EXPECT_EQ(first.item.GetValidateFunction(), "V3");
  EXPECT_EQ(first.item.GetScriptPath(), "two.vsc");
  EXPECT_EQ(first.item.GetDetectedFile(), "");
  EXPECT_EQ(first.item.GetIcon(), 7);
}

// Merging a chosen tree (a template's, another machine's) into a detected one.
TEST_F(SettingsTreeTest, MergingATreeCarriesItsSelection) {
  struct Case {
    const char* name;
    // The two switches are independent: no_create drops items that are missing here, and
    // merge_unselected also lets the other tree's Unselected items in.
    bool no_create;
    bool merge_unselected;
    // The other tree's item "Apps\\Word" and whether it exists here.
    State theirs;
    bool exists;
    bool mine_enabled;
    // Expected afterwards: the item here (none: not found) and the other's item.
    bool found;
    State mine_after;
    State theirs_after;
    bool theirs_enabled;
  } cases[] = {
      // The disabled child stays Unselected, so the item ends partly selected.
      {"selected selects", true, false, State::Selected, true, true, true, State::PartlySelected,
       State::Selected, true},
      {"partly leaves the state", true, false, State::PartlySelected, true, true, true,
       State::Unselected, State::PartlySelected, true},
      {"no-create drops the missing", true, false, State::Selected, false, true, false,
       State::Unselected, State::Selected, true},
      {"missing is made", false, false, State::Selected, false, true, true, State::Selected,
       State::Selected, true},
      {"unselected skipped", false, false, State::Unselected, false, true, false, State::Unselected,
       State::Unselected, true},
      {"unselected merged", false, true, State::Unselected, false, true, true, State::Unselected,
       State::Unselected, true},
      {"disabled here", true, false, State::Selected, true, false, true, State::Unavailable,
       State::Unavailable, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsTree mine("Application", 1);
    // Excel is not in the other tree, so it serves as the check that a merge leaves unrelated
    // items alone. It also makes Apps exist in every case.
    mine.InsertAtPath(SettingsObject("Excel"), "Apps");
    if (c.exists) {
      Node& word = mine.InsertAtPath(SettingsObject("Word", "S", "A", "", "word.vsc"), "Apps");
      word.item.SetEnabled(c.mine_enabled);
      // Word gets children only where it is enabled: one that may follow its selection and one
      // disabled that may not.
      if (c.mine_enabled) {
        mine.InsertAtPath(SettingsObject("Macros"), "Apps\\Word");
        mine.InsertAtPath(SettingsObject("Off"), "Apps\\Word").item.SetEnabled(false);
      }
    }
    // Title and kind differ from those of `mine`, and the names below differ in case; neither
    // keeps the items from meeting.
    SettingsTree theirs("", 0);
    Node& their_word =
        theirs.InsertAtPath(SettingsObject("WORD", "S2", "", "", "other.vsc", 4), "APPS");
    their_word.item.SetState(c.theirs);

    mine.Merge(theirs, c.no_create, c.merge_unselected);
    Node* word = mine.FindByPath("Apps\\Word");
    ASSERT_EQ(word != nullptr, c.found);
    // A merge also writes back into the other tree: an item that is disabled here becomes
    // Unavailable and disabled there, so its owner can see that the choice could not be met.
    EXPECT_EQ(their_word.item.GetState(), c.theirs_after);
    EXPECT_EQ(their_word.item.IsEnabled(), c.theirs_enabled);
    // The remaining checks need the item here; where the merge was meant to drop or skip it, there
    // is nothing more to compare.
    if (!word)
      continue;
    EXPECT_EQ(word->item.GetState(), c.mine_after);
    if (c.exists && c.mine_enabled && c.theirs == State::Selected) {
      // The enabled descendants are selected with it, the disabled one is not.
      EXPECT_EQ(mine.FindByPath("Apps\\Word\\Macros")->item.GetState(), State::Selected);
      EXPECT_EQ(mine.FindByPath("Apps\\Word\\Off")->item.GetState(), State::Unselected);
    }
    if (c.exists && c.theirs != State::Unselected) {
      // The other's definition comes from another script: its functions replace these.
      EXPECT_EQ(word->item.GetStoreFunction(), "S2");
      EXPECT_EQ(word->item.GetApplyFunction(), "");
    }
    EXPECT_EQ(mine.FindByPath("Apps\\Excel")->item.GetState(), State::Unselected);
  }
}

}  // namespace
