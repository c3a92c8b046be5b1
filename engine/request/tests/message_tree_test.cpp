// The validation message tree: building groups from context paths, order, lookup, recount,
// selection and its two text forms.
#include "engine/request/message_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/archive.h"
#include "platform/mfc/mem_file.h"

namespace {

// Makes a plain message; the false is the group flag.
MessageItem Message(const std::string& text, int level) {
  return MessageItem(text, false, level);
}

// The children of `node` as "text:level" (groups marked with "+").
std::vector<std::string> Children(const MessageNode& node) {
  // Lists the children in the order they are stored, so the comparisons check sorting as well as
  // content. A group Settings of level 1 becomes "+Settings:1".
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < node.GetChildCount(); ++i) {
    const MessageItem& item = node.GetChild(i).GetItem();
    texts.push_back((item.IsGroup() ? "+" : "") + item.GetText() + ":" +
                    std::to_string(item.GetLevel()));
  }
  return texts;
}

std::string LogFileForm(MessageTree& tree) {
  mfc::CMemFile file;
  {
    // The inner scope destroys the archive, which flushes its buffer into the memory file. Taken
    // any earlier, the length could miss text.
    mfc::CArchive archive(&file, mfc::CArchive::store);
    tree.WriteLines(archive);
  }
  const auto length = static_cast<std::size_t>(file.GetLength());
  std::string text(length, '\0');
  // Writing left the position at the end, so the read has to start over from the beginning.
  file.SeekToBegin();
  file.Read(text.data(), static_cast<win::UINT>(length));
  return text;
}

TEST(MessageItemTest, EqualityIgnoresCaseAndOrderPutsMessagesAndSevereLevelsFirst) {
  EXPECT_EQ(Message("Wallpaper", 1), Message("WALLPAPER", 2));
  EXPECT_FALSE(Message("Wallpaper", 1) == MessageItem("Wallpaper", true, 1));
  // The rows show the order of the keys: messages before groups, then the lower level, then the
  // text without regard to case. Message z of level 2 therefore precedes group a of level 0, and z
  // of level 0 precedes a of level 1.
  struct Case {
    MessageItem a;
    MessageItem b;
    bool before;
  } cases[] = {
      {Message("b", 1), Message("A", 1), false},
      {Message("a", 1), Message("B", 1), true},
      {Message("z", 2), MessageItem("a", true, 0), true},
      {MessageItem("a", true, 0), Message("z", 2), false},
      {Message("z", 0), Message("a", 1), true},
      {MessageItem("z", true, 0), MessageItem("a", true, 1), true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.a < c.b, c.before) << c.a.GetText() << " " << c.b.GetText();
  // A default-constructed item is a group, not a message.
  const MessageItem none;
  EXPECT_TRUE(none.IsGroup());
  EXPECT_EQ(none.GetIconIndex(), -1);
  EXPECT_FALSE(none.IsSelected());
}

TEST(MessageTreeTest, MessagesBuildGroupsOfTheirContextPaths) {
  MessageTree tree;
  tree.AddMessage("Settings\\Desktop", Message("Wallpaper missing", 1));
  // Equality ignores the level too, so the kept message stays at level 1 instead of taking this 0.
  tree.AddMessage("Settings\\Desktop", Message("WALLPAPER MISSING", 0));  // kept once, first text
  tree.AddMessage("Settings\\Desktop", Message("Colors", 1));
  tree.AddMessage("settings", Message("Settings", 2));  // beside the group, listed before it
  tree.AddMessage("Files", Message("Locked", 4));
  tree.AddMessage("SETTINGS\\Desktop", Message("Bad font", 1));

  MessageNode& root = tree.GetRoot();
  // Settings takes 1 from Desktop's messages, which is more severe than its own message of level
  // 2. Files holds only a message of level 4 but shows 3, the mildest level a group gets here.
  EXPECT_EQ(Children(root), (std::vector<std::string>{"+Settings:1", "+Files:3"}));
  MessageNode* settings = tree.FindGroup(Path("SETTINGS"));
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(Children(*settings), (std::vector<std::string>{"Settings:2", "+Desktop:1"}));
  MessageNode* desktop = tree.FindGroup(Path("settings\\desktop"));
  ASSERT_NE(desktop, nullptr);
  EXPECT_EQ(Children(*desktop),
            (std::vector<std::string>{"Bad font:1", "Colors:1", "Wallpaper missing:1"}));
  // The path has the spelling of the groups as first added, not that of the later SETTINGS.
  EXPECT_EQ(tree.GetNodePath(desktop->GetChild(0)).GetString(), "Settings\\Desktop\\Bad font");
  EXPECT_EQ(tree.GetNodePath(root).GetString(), "");
  EXPECT_EQ(tree.FindGroup(Path("")), &root);
  EXPECT_EQ(tree.FindGroup(Path("Settings\\Desktop\\Colors")), nullptr);  // a message
  EXPECT_EQ(tree.FindGroup(Path("Nothing")), nullptr);
}

TEST(MessageTreeTest, RecountTakesTheMostSevereLevelBelowAndReorders) {
  MessageTree tree;
  tree.AddMessage("B", Message("warning", 1));
  tree.AddMessage("A", Message("warning", 1));
  tree.AddMessage("C", Message("error", 0));
  tree.AddMessage("C", Message("warning", 1));
  tree.AddMessage("D", Message("minor", 4));
  // C takes the lower of 0 and 1, A and B tie at 1 and fall back to their names, and D's 4 becomes
  // 3.
  EXPECT_EQ(Children(tree.GetRoot()), (std::vector<std::string>{"+C:0", "+A:1", "+B:1", "+D:3"}));
  // A later message recounts again; a found group keeps being found after its level changed.
  tree.AddMessage("A", Message("error", 0));
  // A drops to 0, ties with C and moves ahead of it by name.
  EXPECT_EQ(Children(tree.GetRoot()), (std::vector<std::string>{"+A:0", "+C:0", "+B:1", "+D:3"}));
  EXPECT_EQ(tree.GetRoot().GetItem().GetLevel(), 0);
}

TEST(MessageTreeTest, TextAndLogFileForms) {
  MessageTree tree;
  EXPECT_EQ(tree.GetText(), "");
  tree.AddMessage("A", Message("checked", 1));
  // The log-file form shows levels as stored: no recount has run.
  EXPECT_EQ(LogFileForm(tree), "A (0)\n\tchecked (1)\n");
  EXPECT_EQ(tree.GetText(), "A\r\n\tchecked\r\n");
  // GetText has recounted in the meantime, so group A now shows the level of its message.
  EXPECT_EQ(LogFileForm(tree), "A (1)\n\tchecked (1)\n");

  MessageTree copy(tree);
  // The copy owns its own nodes: clearing the original leaves it intact and it can still grow.
  tree.Clear();
  EXPECT_EQ(tree.GetText(), "");
  EXPECT_EQ(copy.GetText(), "A\r\n\tchecked\r\n");
  copy.AddMessage("A", Message("again", 2));
  EXPECT_EQ(copy.GetText(), "A\r\n\tchecked\r\n\tagain\r\n");
}

TEST(MessageTreeTest, ASelectedGroupSelectsItsWholeSubtree) {
  MessageTree tree;
  tree.AddMessage("A\\B", Message("one", 1));
  tree.AddMessage("A", Message("two", 1));
  tree.AddMessage("C", Message("three", 1));
  // Only the group A is marked; PropagateSelection has to carry the mark down to B and to the
  // message inside B.
  tree.FindGroup(Path("A"))->GetItem().SetSelected(true);
  tree.PropagateSelection();
  std::vector<std::string> selected;
  for (const char* path : {"A\\B", "A", "C"}) {
    MessageNode* group = tree.FindGroup(Path(path));
    for (std::size_t i = 0; i < group->GetChildCount(); ++i) {
      if (group->GetChild(i).GetItem().IsSelected())
        selected.push_back(tree.GetNodePath(group->GetChild(i)).GetString());
    }
  }
  // The order is that of the loop above: the child of A\B first, then A's children with the
  // message two before the group B. Nothing under C is selected.
  EXPECT_EQ(selected, (std::vector<std::string>{"A\\B\\one", "A\\two", "A\\B"}));
}

}  // namespace
