// The account profile objects and tree: the "APOb" and "APTR" records, the XML of the user
// tree, states, merging by the group rules, pruning, orphan groups, and the "GrpL" records.
#include "engine/accounts/account_profile_tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/accounts/group_information_list.h"
#include "engine/kyvfile/tests/icon_machine.h"
#include "engine/request/tree_parameter_info.h"
#include "platform/mfc/exception.h"
#include "platform/win/error.h"
#include "shared/xml/xml_archive_exception.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Node = AccountProfileTree::Node;
using Object = AccountProfileObject;

// The paths are built from the group names the object class hands out, so the tests hold whatever
// the groups are called. The last three are children of the all-profiles group and need kAll to be
// set first, which the order of definition in this file ensures.
const std::string kAll = Object::GetGroupName(Object::kAllProfilesName);
const std::string kDomain = kAll + "\\" + Object::GetGroupName(Object::kDomainProfilesName);
const std::string kLocal = kAll + "\\" + Object::GetGroupName(Object::kLocalProfilesName);
const std::string kSpecial = kAll + "\\" + Object::GetGroupName(Object::kSpecialProfilesName);

// Lays out one object record by hand: tag, one version byte, three texts, then kind, state and
// special as longs. Tests compare Write against it or feed it to Read, so a change of the stored
// format shows up even if Write and Read change together. The tag parameter is an array of five
// chars: four letters and the terminator.
void PutObject(Bytes& bytes,
               const std::string& name,
               const std::string& domain,
               const std::string& sid,
               std::int32_t kind,
               std::int32_t state,
               std::int32_t special = 0,
               int version = 1,
               const char (&tag)[5] = "APOb") {
  PutTag(bytes, tag);
  bytes.push_back(static_cast<unsigned char>(version));
  PutText(bytes, name);
  PutText(bytes, domain);
  PutText(bytes, sid);
  PutLong(bytes, kind);
  PutLong(bytes, state);
  PutLong(bytes, special);
}

class AccountProfileTreeTest : public IconMachineTest {
 protected:
  // The SID is derived from the name, "bob" giving "S-1-5-21-bob", so two profiles made with one
  // name in different trees agree in their SID too. The domain stays empty.
  static Object Profile(const std::string& name,
                        Object::State state = Object::Unselected,
                        Object::Kind kind = Object::Profile) {
    return Object(name, "", "S-1-5-21-" + name, kind, state);
  }

  // Gives the children's names in the order the node holds them. A missing path and a node without
  // children both give an empty list, so an empty result alone doesn't prove that the node exists.
  static std::vector<std::string> Names(const AccountProfileTree& tree, const std::string& path) {
    std::vector<std::string> names;
    if (Node* node = tree.FindByPath(path)) {
      for (const auto& child : node->children)
        names.push_back(child->value.GetName());
    }
    return names;
  }

  // A missing node is reported as a test failure with its path, and Unavailable is returned so
  // that the caller can go on without touching a null node.
  static Object::State StateAt(const AccountProfileTree& tree, const std::string& path) {
    Node* node = tree.FindByPath(path);
    EXPECT_TRUE(node) << path;
    return node ? node->value.GetState() : Object::Unavailable;
  }

  static Object ReadObject(const Bytes& bytes) {
    Object object;
    // The flag is set before loading so that a later check for flags of 0 proves that reading
    // clears them, rather than that they were never set.
    object.SetFlags(0x01, true);
    Load(bytes, [&](mfc::CArchive& archive) { object.Read(archive); });
    return object;
  }

  // Returns the cause of the archive exception that `read` ends in, or 0 if it finishes without
  // one. Exceptions of other types are not caught here and fail the test.
  static int ReadCause(const std::function<void(mfc::CArchive&)>& read, const Bytes& bytes) {
    try {
      Load(bytes, read);
    } catch (const mfc::CArchiveException& e) {
      return e.m_cause;
    }
    return 0;
  }

  // The XMLArchiveException (code, error) when reading `xml` into a new tree throws.
  static std::pair<int, std::uint32_t> ReadXmlFailure(const std::string& xml) {
    AccountProfileTree tree;
    // The fragment is wrapped in a single root element, since XML allows just one, and the archive
    // starts reading inside it.
    const XMLDOMDocument document = xml_test::Load("<r>" + xml + "</r>");
    XMLArchive archive(document.GetDocumentElement(), true, false);
    try {
      tree.SerializeXML(archive, tree.GetRoot(), TreeParameterInfo());
    } catch (const XMLArchiveException& e) {
      return {e.GetCode(), e.GetError()};
    }
    // The pair of zeros stands for a read that threw nothing.
    return {0, 0};
  }
};

TEST_F(AccountProfileTreeTest, ObjectRecordsOfBothVersionsRead) {
  Bytes written = Store([](mfc::CArchive& archive) {
    Object("bob", "CORP", "S-1-5-21-7", Object::Profile, Object::Selected).Write(archive);
  });
  Bytes expected;
  // Shows the stored numbers of the enumerators: Profile is written as 1 and Selected as 0, so a
  // state of 1 in the records further down means unselected.
  PutObject(expected, "bob", "CORP", "S-1-5-21-7", 1, 0);
  EXPECT_EQ(written, expected);

  // The record's own domain is left empty in each case, so a domain in the result was derived
  // while reading. Only version 0 derives one: the group "SALES" gets the domain "SALES", but the
  // fixed local group does not, and the same "SALES" record with version 1 stays without a domain.
  struct Case {
    const char* what;
    std::string name;
    std::int32_t kind;
    int version;
    std::string domain_read;
    Object::Kind kind_read;
  } cases[] = {
      {"a version-0 domain subgroup takes its name as domain", "SALES", 3, 0, "SALES",
       Object::Group},
      {"a version-0 fixed group keeps no domain", Object::GetGroupName(Object::kLocalProfilesName),
       3, 0, "", Object::Group},
      {"a version-1 group keeps no domain", "SALES", 3, 1, "", Object::Group},
      {"kind -1 reads as the root kind", "x", -1, 1, "", Object::TreeRoot},
  };
  for (const Case& c : cases) {
    Bytes bytes;
    PutObject(bytes, c.name, "", "", c.kind, 1, 0, c.version);
    const Object read = ReadObject(bytes);
    EXPECT_EQ(read.GetDomain(), c.domain_read) << c.what;
    EXPECT_EQ(read.GetKind(), c.kind_read) << c.what;
    EXPECT_EQ(read.GetFlags(), 0) << c.what;
  }

  // One half of the header is wrong at a time: the right tag with version 2, then a foreign tag
  // with version 1. Only a name follows, so the refusal has to come from the header and not from a
  // later field.
  for (auto [tag, version] : {std::pair{"APOb", 2}, std::pair{"APMp", 1}}) {
    // Inside the pair the tag has become a plain pointer, so its four letters are copied as a
    // range, leaving the terminator out.
    Bytes bytes(tag, tag + 4);
    bytes.push_back(static_cast<unsigned char>(version));
    PutText(bytes, "x");
    EXPECT_EQ(ReadCause([](mfc::CArchive& a) { Object().Read(a); }, bytes),
              mfc::CArchiveException::badSchema)
        << tag << version;
  }
}

TEST_F(AccountProfileTreeTest, ObjectMergesNamesAndXml) {
  Object mine("bob", "CORP", "", Object::Profile, Object::Selected);
  Object theirs("BOB", "OTHER", "S-1-5-9", Object::Group, Object::Unselected);
  theirs.SetFlags(0x03, true);
  // Merging fills gaps and does not overwrite: the domain "CORP" stays, the empty SID becomes
  // "S-1-5-9", and the kind remains Profile. Of the other side's flags 0x03 only 0x01 comes
  // across.
  mine.MergeFrom(theirs);
  EXPECT_EQ(mine.GetDomain(), "CORP");
  EXPECT_EQ(mine.GetSID(), "S-1-5-9");
  EXPECT_EQ(mine.GetFlags(), 0x01);
  EXPECT_EQ(mine.GetKind(), Object::Profile);
  // The two count as equal although their domains, kinds and the case of their names differ; after
  // the merge they share a SID.
  EXPECT_TRUE(mine.IsEqual(theirs));
  // Neither object has a SID here, so the match rests on the name, compared without regard to
  // case, including the part before the backslash.
  EXPECT_TRUE(Object("DOMAIN\\Bob", "", "", Object::Profile, Object::Selected)
                  .IsEqual(Object("domain\\BOB", "", "", Object::Profile, Object::Selected)));
  EXPECT_EQ(
      Object("john (john.000)", "", "", Object::OrphanProfile, Object::Selected).GetDisplayName(),
      "john (john.000) (?)");
  EXPECT_EQ(Object(Object::DefaultUser, Object::Profile).GetName(), "Default User");

  // The XML is compared as one string, so the order of the elements counts as well. An orphan is
  // told apart by an element of its own instead of a kind number.
  Object orphan("cyd", "OLD", "S-1-5-1", Object::OrphanProfile, Object::Selected);
  EXPECT_EQ(WriteXml([&](XMLArchive& archive) { orphan.Serialize(archive, nullptr); }),
            "<Name>cyd</Name><Selected>true</Selected><Domain>OLD</Domain><SID>S-1-5-1</SID>"
            "<Orphan>true</Orphan>");
}

TEST_F(AccountProfileTreeTest, XmlReadsSelectionAndRefusesStrangeElements) {
  AccountProfileTree tree;
  const XMLDOMDocument document = xml_test::Load(
      "<r><AccountProfileObject><Name>G</Name><Selected>true</Selected><SubTree>"
      "<AccountProfileObject><Name>bob</Name><Domain>CORP</Domain><SID>S-1</SID>"
      "</AccountProfileObject></SubTree></AccountProfileObject></r>");
  XMLArchive archive(document.GetDocumentElement(), true, false);
  tree.SerializeXML(archive, tree.GetRoot(), TreeParameterInfo());
  EXPECT_EQ(StateAt(tree, "G"), Object::Selected);
  // The lookup ignores case at each level: "g" finds "G" and "BOB" finds "bob".
  Node* bob = tree.FindByPath("g\\BOB");
  ASSERT_TRUE(bob);
  EXPECT_EQ(bob->value.GetState(), Object::Unselected);  // no "Selected"
  EXPECT_EQ(bob->value.GetDomain(), "CORP");
  // This XML states no kind, so even a leaf such as bob comes back with the kind TreeRoot. Code
  // that handles trees read from XML must not take that kind as proof of being the topmost node.
  EXPECT_EQ(bob->value.GetKind(), Object::TreeRoot);

  // An unknown element is refused instead of skipped, and the error says that the data is invalid.
  EXPECT_EQ(
      ReadXmlFailure("<AccountProfileObject><Name>x</Name><Children/></AccountProfileObject>"),
      (std::pair<int, std::uint32_t>{XMLArchiveException::kReadFailed, win::ERROR_INVALID_DATA}));
}

TEST_F(AccountProfileTreeTest, NodesAreFoundAndKeptInNameOrder) {
  AccountProfileTree tree;
  // The empty path means the root node itself. Below it a new tree has nothing, not even the
  // all-profiles group.
  EXPECT_EQ(tree.FindByPath(""), &tree.GetRoot());
  EXPECT_FALSE(tree.FindByPath(kAll));
  // The names go in unsorted, and the first insertion creates "Users" on the way.
  for (const char* name : {"bob", "Alice", "carol"})
    tree.InsertAtPath(Profile(name), "Users");
  EXPECT_EQ(Names(tree, "users"), (std::vector<std::string>{"Alice", "bob", "carol"}));
  // The path is put together from the stored names, so looking up "BOB" still yields "bob".
  EXPECT_EQ(AccountProfileTree::PathOf(*tree.FindByPath("Users\\BOB")), "Users\\bob");

  AccountProfileTree fresh;
  // The path names the parent, not the new node. Both missing levels, "A" and "A\B", are created
  // as unselected groups.
  Node& deep = fresh.InsertAtPath(Profile("ann"), "A\\B");
  EXPECT_EQ(AccountProfileTree::PathOf(deep), "A\\B\\ann");
  for (const char* path : {"A", "A\\B"}) {
    EXPECT_EQ(fresh.FindByPath(path)->value.GetKind(), Object::Group) << path;
    EXPECT_EQ(StateAt(fresh, path), Object::Unselected) << path;
  }
}

TEST_F(AccountProfileTreeTest, StatesFollowTheChildren) {
  // A group's new state depends on its own state as well as on its children. With two selected
  // children a selected group stays selected, but an unselected one becomes only partly selected,
  // because the group itself was not chosen. A selected group whose only child is unselected loses
  // its selection, and a partly selected child makes its parent partly selected.
  struct Case {
    Object::State group;
    std::vector<Object::State> children;
    Object::State expected;
  } cases[] = {
      {Object::Unselected, {Object::Selected, Object::Unselected}, Object::PartlySelected},
      {Object::Unselected, {Object::Selected, Object::Selected}, Object::PartlySelected},
      {Object::Selected, {Object::Selected, Object::Selected}, Object::Selected},
      {Object::Selected, {Object::Unselected}, Object::Unselected},
      {Object::Unselected, {Object::PartlySelected}, Object::PartlySelected},
  };
  for (const Case& c : cases) {
    AccountProfileTree tree;
    // The group has to go in before its children. Inserting a child at "G" first would create the
    // group as unselected and lose the state this case starts from.
    tree.InsertAtPath(Object("G", "", "", Object::Group, c.group), "");
    for (std::size_t i = 0; i < c.children.size(); ++i)
      tree.InsertAtPath(Profile("p" + std::to_string(i), c.children[i]), "G");
    tree.UpdateStates();
    EXPECT_EQ(StateAt(tree, "G"), c.expected);
  }

  AccountProfileTree tree;
  tree.InsertAtPath(Profile("p"), "G");
  // The result tells whether something changed, so the second, identical call returns false. The
  // root keeps its unselected state even when the nodes below it are selected.
  EXPECT_TRUE(tree.SetAllSelected(true));
  EXPECT_FALSE(tree.SetAllSelected(true));
  EXPECT_EQ(tree.GetRoot().value.GetState(), Object::Unselected);
  EXPECT_EQ(StateAt(tree, "G\\p"), Object::Selected);
}

// A selected domain profile bob, a selected orphan, a group with only an unselected profile.
AccountProfileTree SampleTree() {
  AccountProfileTree tree;
  Object bob("bob", "CORP", "S-1-5-21-1", Object::Profile, Object::Selected);
  // The subgroup is taken from the object's domain, which puts bob at "CORP\bob" below the domain
  // group.
  tree.AddToDomainSubgroup(bob);
  tree.AddToLocalGroup(Object("cyd (cyd.OLD)", "", "", Object::OrphanProfile, Object::Selected));
  // Despite its name, "Empty" has a child; it is empty only in the sense that nothing in it is
  // selected.
  tree.InsertAtPath(Object("eve", "", "", Object::Profile, Object::Unselected), kAll + "\\Empty");
  // Called for its side effect: it creates the special group, which stays without children and
  // gives the pruning and orphan tests a childless group.
  tree.GetSpecialProfilesGroup();
  // Comes last because the groups' states are worked out from the children added above.
  tree.UpdateStates();
  return tree;
}

TEST_F(AccountProfileTreeTest, TheRecordKeepsWhatTheFilterPasses) {
  AccountProfileTree tree = SampleTree();
  // Everything, and read back in the stored order.
  AccountProfileTree copy;
  // With no filter passed, the whole tree is written, unselected nodes included.
  Load(Store([&](mfc::CArchive& archive) { tree.Serialize(archive); }),
       [&](mfc::CArchive& archive) { copy.Serialize(archive); });
  EXPECT_EQ(Names(copy, kAll), Names(tree, kAll));
  EXPECT_EQ(StateAt(copy, kDomain + "\\CORP\\bob"), Object::Selected);
  EXPECT_EQ(copy.FindByPath(kDomain + "\\CORP")->value.GetDomain(), "CORP");

  // Selected only, orphans left out: the orphan, its group and the unselected group go.
  const AccountProfileTree::ExportFilter selected(false, false);
  AccountProfileTree exported;
  Load(Store([&](mfc::CArchive& archive) { tree.Serialize(archive, &selected); }),
       [&](mfc::CArchive& archive) { exported.Serialize(archive); });
  // Only the domain group is left under the all-profiles group, so the childless special group is
  // dropped as well.
  EXPECT_EQ(Names(exported, kAll),
            std::vector<std::string>{Object::GetGroupName(Object::kDomainProfilesName)});
  EXPECT_TRUE(exported.FindByPath(kDomain + "\\CORP\\bob"));
  const AccountProfileTree::ExportFilter with_orphans(false, true);
  EXPECT_TRUE(tree.HasSelection(&with_orphans));

  // The stored order is kept even when it is not sorted.
  Bytes unsorted;
  // The tree record is a tag and a version byte, then the root object. Each object is followed by
  // the number of its children, and then by those children in the same form. Here the root
  // announces two, and each of them announces none.
  PutTag(unsorted, "APTR");
  unsorted.push_back(1);
  PutObject(unsorted, "", "", "", 0, 1);
  PutLong(unsorted, 2);
  PutObject(unsorted, "zed", "", "", 1, 1);
  PutLong(unsorted, 0);
  PutObject(unsorted, "amy", "", "", 1, 0);
  PutLong(unsorted, 0);
  AccountProfileTree read;
  Load(unsorted, [&](mfc::CArchive& archive) { read.Serialize(archive); });
  EXPECT_EQ(Names(read, ""), (std::vector<std::string>{"zed", "amy"}));
  // "amy" stands behind "zed" and is still found, so a lookup must not rely on the children being
  // sorted.
  EXPECT_TRUE(read.FindByPath("AMY"));

  auto refused = [](const Bytes& bytes) {
    return ReadCause([](mfc::CArchive& a) { AccountProfileTree().Serialize(a); }, bytes);
  };
  for (auto [tag, version] : {std::pair{"APMp", 1}, std::pair{"APTR", 2}}) {
    Bytes bytes(tag, tag + 4);
    bytes.push_back(static_cast<unsigned char>(version));
    EXPECT_EQ(refused(bytes), mfc::CArchiveException::badSchema) << tag << version;
  }
  Bytes too_deep;
  PutTag(too_deep, "APTR");
  too_deep.push_back(1);
  // The loop includes kMostDepth, so it nests one object more than that number, each announcing
  // one child. The last child never comes, yet the expected cause is the bad schema: the depth
  // limit must stop the reading before the data runs out.
  for (int depth = 0; depth <= AccountProfileTree::kMostDepth; ++depth) {
    PutObject(too_deep, "n", "", "", 3, 1);
    PutLong(too_deep, 1);
  }
  EXPECT_EQ(refused(too_deep), mfc::CArchiveException::badSchema);
  Bytes too_wide;
  PutTag(too_wide, "APTR");
  too_wide.push_back(1);
  PutObject(too_wide, "", "", "", 0, 1);
  // No child records follow the count, so the count itself has to be refused, before the first
  // child is read.
  PutLong(too_wide, AccountProfileTree::kMostChildren + 1);
  EXPECT_EQ(refused(too_wide), mfc::CArchiveException::badSchema);
}

TEST_F(AccountProfileTreeTest, MergingAppliesTheGroupRules) {
  // A selected profile under the domain group of the other tree selects this tree's copy in a
  // domain subgroup, and the local one; one under the special group selects nothing.
  AccountProfileTree other;
  // In this tree bob lies directly in the domain group and has no domain, while the tree merged
  // into keeps him under "CORP". The rules therefore have to match across different paths.
  other.AddToDomainGroup(Profile("bob", Object::Selected));
  other.AddToSpecialGroup(Profile("root", Object::Selected));
  AccountProfileTree tree;
  tree.AddToDomainSubgroup(Object("bob", "CORP", "S-1", Object::Profile, Object::Unselected));
  tree.AddToLocalGroup(Profile("bob"));
  tree.AddToLocalGroup(Profile("root"));
  // The second argument turns the group rules on. Under them the selection is carried over to
  // profiles that exist here, and the other tree's special group is not created.
  EXPECT_TRUE(tree.Merge(other, true, false));
  EXPECT_EQ(StateAt(tree, kDomain + "\\CORP\\bob"), Object::Selected);
  EXPECT_EQ(StateAt(tree, kLocal + "\\bob"), Object::Selected);
  EXPECT_EQ(StateAt(tree, kLocal + "\\root"), Object::Unselected);
  // The local group now holds a selected bob and an unselected root, so the merge has also brought
  // the states of the groups up to date.
  EXPECT_EQ(StateAt(tree, kLocal), Object::PartlySelected);
  EXPECT_FALSE(tree.FindByPath(kSpecial));

  // A selected group read from XML has the root kind, a container: it selects the profiles
  // of its parent group.
  AccountProfileTree wizard;
  wizard.InsertAtPath(Object("Team", "", "", Object::TreeRoot, Object::Selected), kLocal);
  AccountProfileTree members;
  members.AddToLocalGroup(Profile("ann"));
  members.AddToLocalGroup(Profile("joe"));
  EXPECT_TRUE(members.Merge(wizard, true, false));
  EXPECT_EQ(StateAt(members, kLocal + "\\ann"), Object::Selected);
  EXPECT_EQ(StateAt(members, kLocal + "\\joe"), Object::Selected);

  // Without the group rules a missing node is inserted.
  AccountProfileTree empty;
  // The other tree's structure is taken over as it is: bob lands directly in the domain group,
  // selected, with the groups above him created.
  EXPECT_TRUE(empty.Merge(other, false, false));
  EXPECT_EQ(
      StateAt(empty, kAll + "\\" + Object::GetGroupName(Object::kDomainProfilesName) + "\\bob"),
      Object::Selected);
}

TEST_F(AccountProfileTreeTest, PruningAndOrphanGroups) {
  AccountProfileTree tree = SampleTree();
  // Pruning removes the group that holds just the unselected eve and also the childless special
  // group, while the way down to the selected bob stays.
  tree.Prune(true);
  EXPECT_FALSE(tree.FindByPath(kAll + "\\Empty"));
  EXPECT_FALSE(tree.FindByPath(kSpecial));
  EXPECT_TRUE(tree.FindByPath(kDomain + "\\CORP\\bob"));

  AccountProfileTree empty;
  // With no profile at all, the root itself turns into an orphan group.
  empty.MarkOrphanGroups();
  EXPECT_EQ(empty.GetRoot().value.GetKind(), Object::OrphanGroup);

  AccountProfileTree orphans = SampleTree();
  orphans.MarkOrphanGroups();
  // A group is marked when no ordinary profile lies below it. The local group holds only an orphan
  // and the special group holds nothing, so both are marked. The domain group has bob, which also
  // keeps the all-profiles group above it from being marked.
  EXPECT_EQ(orphans.FindByPath(kLocal)->value.GetKind(), Object::OrphanGroup);
  EXPECT_EQ(orphans.FindByPath(kSpecial)->value.GetKind(), Object::OrphanGroup);
  EXPECT_EQ(orphans.FindByPath(kDomain)->value.GetKind(), Object::Group);
  EXPECT_EQ(orphans.FindByPath(kAll)->value.GetKind(), Object::AllProfiles);

  EXPECT_FALSE(orphans.AnyFlag(0x04));
  // Reaches the whole tree, shown by its two ends: the root and a profile at the deepest level.
  orphans.SetFlagsAll(0x04, true);
  EXPECT_TRUE(orphans.GetRoot().value.HasFlags(0x04));
  EXPECT_TRUE(orphans.FindByPath(kDomain + "\\CORP\\bob")->value.HasFlags(0x04));
}

TEST_F(AccountProfileTreeTest, GroupListsReadTheirRecords) {
  GroupInformationList list;
  list.Add(GroupInformationEntry("Users", "WINPC", 4));
  list.GetEntries()[0].SetAdded(true);
  Bytes expected;
  // The list record is a tag, a version byte and the number of entries. Each entry has its own tag
  // and version byte, two texts, a long, and one byte for the added mark, which SetAdded above
  // turns into 1.
  PutTag(expected, "GrpL");
  expected.push_back(1);
  PutLong(expected, 1);
  PutTag(expected, "GrpE");
  expected.push_back(1);
  PutText(expected, "Users");
  PutText(expected, "WINPC");
  PutLong(expected, 4);
  expected.push_back(1);
  EXPECT_EQ(Store([&](mfc::CArchive& archive) { list.Serialize(archive); }), expected);

  Bytes added_two = expected;
  // The last byte is the added mark. A 2 in its place is accepted, and the list read from it still
  // equals the one stored with 1.
  added_two.back() = 2;
  GroupInformationList read;
  Load(added_two, [&](mfc::CArchive& archive) { read.Serialize(archive); });
  EXPECT_EQ(read, list);

  Bytes empty;
  PutTag(empty, "GrpL");
  empty.push_back(1);
  PutLong(empty, 0);
  // `read` still holds the entry loaded above, so this shows that reading replaces the old entries
  // instead of appending to them.
  Load(empty, [&](mfc::CArchive& archive) { read.Serialize(archive); });
  EXPECT_TRUE(read.IsEmpty());

  Bytes entry_version_two = expected;
  // Byte 13 is the entry's version: four bytes of list tag, one of version, four of count and four
  // of entry tag come before it. The index has to move if one of these fields changes.
  entry_version_two[13] = 2;
  EXPECT_EQ(ReadCause([&](mfc::CArchive& a) { read.Serialize(a); }, entry_version_two),
            mfc::CArchiveException::badSchema);
}

}  // namespace
