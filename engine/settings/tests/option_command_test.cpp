/*
 * Checks how option and document-extension commands build the settings trees, and how such
 * commands undo, copy, serialize and turn into XML. The tree tests queue events by tree kind and
 * script; asking the tree manager for a tree runs them, and each event executes a command on the
 * running executor. Events must therefore be queued before the first request for their tree. Other
 * tests execute commands directly after setting the script state or side flags that decide where
 * an item lands. The form tests use single commands without any detection.
 */
#include "engine/settings/option_command.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/accounts/path_map.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/accounts/path_mapping.h"
#include "engine/executor/executor_script_state.h"
#include "engine/settings/doc_ext_command.h"
#include "engine/settings/settings_tree_option_command.h"
#include "engine/settings/testing/scripted_detection.h"
#include "engine/settings/tests/settings_machine.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/mem_file.h"
#include "shared/xml/tests/test_text.h"
#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_dom_element.h"

namespace {

using settings_testing::ScriptedDetection;
using State = SettingsObject::State;

constexpr char kOfficeScript[] = "Application Scripts\\office.script";

class OptionCommandTest : public SettingsMachineTest {
 protected:
  // A detection event: the Option event with that path and functions.
  static ScriptedDetection::Event Option(const std::string& path,
                                         const std::string& store,
                                         const std::string& apply = "",
                                         const std::string& validate = "") {
    // Captures by value, because the event runs long after the strings passed here are gone.
    return [=](ExecutorThread& executor) {
      EXPECT_TRUE(SettingsTreeOptionCommand(&executor, path, store, apply, validate).Execute());
    };
  }
  static ScriptedDetection::Event DocExt(const std::string& application,
                                         const std::string& extension,
                                         const std::string& detected_file = "") {
    return [=](ExecutorThread& executor) {
      // The last argument is false, so the extension is not forced and is subject to the rule
      // about the executor's side.
      EXPECT_TRUE(DocExtCommand(&executor, application, extension, detected_file, false).Execute());
    };
  }
  // Leaves the file in the script state, where the options that follow it in the same detection
  // pick it up. It must be queued ahead of them.
  static ScriptedDetection::Event Detected(const std::string& file) {
    return [=](ExecutorThread& executor) { executor.GetScriptState().SetDetectedFile(file); };
  }

  // Asking for the tree runs the queued detection, so this is more than a lookup. It gives null
  // when no item has that path.
  SettingsTree::Node* Find(std::int32_t kind, const std::string& path) {
    return TreeManager().GetTree(kind, nullptr)->FindByPath(path);
  }

  ScriptedDetection detection_;
};

// The order of the queue counts: the detected file comes before the first option, which takes it
// over together with the running script's path.
TEST_F(OptionCommandTest, OptionEventsBuildTheTreeOfTheRunningDetection) {
  detection_.Add(1, kOfficeScript, Detected("C:\\Office\\winword.exe"));
  detection_.Add(1, kOfficeScript, Option("Office\\Word", "StoreWord", "ApplyWord"));
  // A second definition from the same script adds the functions it has.
  detection_.Add(1, kOfficeScript, Option("office\\WORD", "", "", "CheckWord"));
  detection_.Add(1, kOfficeScript, Option("Stray", ""));
  detection_.Add(0, "System Scripts\\display.script", Option("Display", "StoreDisplay"));

  const SettingsTree::Node* word = Find(1, "Office\\Word");
  ASSERT_NE(word, nullptr);
  EXPECT_EQ(word->item.GetName(), "Word");
  EXPECT_EQ(word->item.GetStoreFunction(), "StoreWord");
  EXPECT_EQ(word->item.GetApplyFunction(), "ApplyWord");
  EXPECT_EQ(word->item.GetValidateFunction(), "CheckWord");
  EXPECT_EQ(word->item.GetScriptPath(), kOfficeScript);
  EXPECT_EQ(word->item.GetIcon(), -1);
  EXPECT_EQ(word->item.GetState(), State::Unselected);
  EXPECT_EQ(word->item.GetDetectedFile(), "C:\\Office\\winword.exe");
  // The parent, made on the way, takes the detected file too; a top-level item's parent is the
  // root, which does not.
  EXPECT_EQ(word->parent->item.GetDetectedFile(), "C:\\Office\\winword.exe");
  EXPECT_EQ(word->parent->item.GetScriptPath(), kOfficeScript);
  EXPECT_NE(Find(1, "Stray"), nullptr);
  EXPECT_EQ(Tree(1).GetRoot().item.GetDetectedFile(), "");
  ASSERT_NE(Find(0, "Display"), nullptr);
  EXPECT_EQ(Find(0, "Display")->item.GetStoreFunction(), "StoreDisplay");
  // Each kind has a tree of its own, so the office items of kind 1 must not show up in kind 0.
  EXPECT_EQ(Find(0, "Word"), nullptr);
}

TEST_F(OptionCommandTest, TopLevelOptionTitlesTheApplicationPathOfItsScript) {
  const PathMapPtr map = executor_->GetPathMapManager().GetPathMap(StatusPtr(), true);
  ASSERT_TRUE(map);
  // The two mappings share kind and name and differ in their script path, so only the script can
  // decide which of them gets the title.
  PathMappingPtr mappings[2];
  for (int i = 0; i < 2; ++i) {
    mappings[i] = new PathMapping(PathMapping::kScript, 0);
    mappings[i]->SetSourcePath(FilePath(i == 0 ? "C:\\Office" : "C:\\Other"));
    mappings[i]->SetScriptPath(FilePath(i == 0 ? kOfficeScript : "other.script"));
    mappings[i]->SetName(ExecutorScriptState::kApplicationPathName);
    mappings[i]->SetSourceTitle("untitled");
    map->Add(mappings[i]);
  }
  // This option lies on the second level and must not give a title. Neither may "Office", the
  // parent made on the way; the title comes from the option that follows.
  detection_.Add(1, kOfficeScript, Option("Office\\Word", "StoreWord"));
  detection_.Add(1, kOfficeScript, Option("Microsoft Office", "StoreOffice"));
  // Called only to run the detection, whose side effect on the path map is what this test looks
  // at.
  TreeManager().GetTree(1, nullptr);
  // The mapping is looked up again by script and name, and its volume type must have changed along
  // with its title.
  const PathMappingPtr office =
      map->FindMapping(FilePath(kOfficeScript), ExecutorScriptState::kApplicationPathName,
                       FilePath(), PathMapping::kScript)
          .GetMapping();
  ASSERT_TRUE(office);
  EXPECT_EQ(office->GetSourceTitle(), "Microsoft Office");
  EXPECT_EQ(office->GetSourceVolumeType(), PathMapping::kSettingsItemVolume);
  const PathMappingPtr other =
      map->FindMapping(FilePath("other.script"), ExecutorScriptState::kApplicationPathName,
                       FilePath(), PathMapping::kScript)
          .GetMapping();
  ASSERT_TRUE(other);
  // The mapping of a script that defined no option keeps its old title.
  EXPECT_EQ(other->GetSourceTitle(), "untitled");
}

// Two conditions must meet for Unavailable: the third level and no functions. Fonts has both;
// Colors is as deep but has a store function, and Plain has none but lies on the second level.
TEST_F(OptionCommandTest, GuidedItemsDeepWithoutFunctionsAreUnavailable) {
  detection_.Add(2, "guided.script", Option("App\\Settings\\Fonts", ""));
  detection_.Add(2, "guided.script", Option("App\\Settings\\Colors", "StoreColors"));
  detection_.Add(2, "guided.script", Option("App\\Plain", ""));
  EXPECT_EQ(Find(2, "App\\Settings\\Fonts")->item.GetState(), State::Unavailable);
  EXPECT_EQ(Find(2, "App\\Settings\\Colors")->item.GetState(), State::Unselected);
  EXPECT_EQ(Find(2, "App\\Plain")->item.GetState(), State::Unselected);
}

TEST_F(OptionCommandTest, OptionsOutsideDetectionOrOnADestinationAddNothing) {
  // Outside a detection no tree kind is set. The command still reports success and simply adds
  // nothing, so replaying it elsewhere does not stop a script.
  EXPECT_EQ(executor_->GetScriptState().GetTreeKind(), ExecutorScriptState::kNoTreeKind);
  EXPECT_TRUE(SettingsTreeOptionCommand(executor_.get(), "Item", "Store", "", "").Execute());
  for (std::int32_t kind : {0, 1, 2})
    EXPECT_TRUE(Tree(kind).GetRoot().children.empty());

  executor_->SetFlag(ExecutorThread::kSourceSide, false);
  executor_->SetFlag(ExecutorThread::kDestinationSide, true);
  // With a valid tree kind set, the side flags alone keep the next two commands from adding an
  // item.
  executor_->GetScriptState().SetTreeKind(1);
  EXPECT_TRUE(SettingsTreeOptionCommand(executor_.get(), "Item", "Store", "", "").Execute());
  EXPECT_TRUE(DocExtCommand(executor_.get(), "Word", ".doc", "", false).Execute());
  EXPECT_TRUE(Tree(1).GetRoot().children.empty());
  // A forced extension is added on any side.
  EXPECT_TRUE(DocExtCommand(executor_.get(), "Word", ".doc", "", true).Execute());
  // This test sets no current script, so it does not say which tree receives the item; it counts
  // the top-level items of all three and expects exactly one.
  EXPECT_EQ(Tree(0).GetRoot().children.size() + Tree(1).GetRoot().children.size() +
                Tree(2).GetRoot().children.size(),
            1u);
}

TEST_F(OptionCommandTest, DocExtLandsBelowTheDocumentsItemOfItsApplication) {
  detection_.Add(1, kOfficeScript, Option("Word", "StoreWord"));
  // The first extension with a detected file makes the documents item with that file.
  detection_.Add(1, kOfficeScript, DocExt("Word", ".rtf", "C:\\Office\\winword.exe"));
  // Comes without a detected file and must not clear the one the documents item already has.
  detection_.Add(1, kOfficeScript, DocExt("Word", ".doc"));
  // Items are found through the function that gives the documents item its name, and the wording
  // itself is pinned only once, in the next line.
  const std::string documents = "Word\\" + GetDocumentsItemName();
  ASSERT_EQ(GetDocumentsItemName(), "Documents on all local drives");
  const SettingsTree::Node* doc = Find(1, documents + "\\.doc");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->item.GetScriptPath(), kOfficeScript);
  EXPECT_EQ(doc->item.GetStoreFunction(), "");
  EXPECT_EQ(Find(1, documents + "\\.rtf")->item.GetDetectedFile(), "C:\\Office\\winword.exe");
  EXPECT_EQ(Find(1, documents)->item.GetDetectedFile(), "C:\\Office\\winword.exe");
  EXPECT_EQ(Find(1, "Word")->item.GetStoreFunction(), "StoreWord");
  EXPECT_TRUE(IsDocumentExtensionItem(*doc));
  // The pattern has .doc before .rtf although .rtf was added first, so its order does not follow
  // the events.
  EXPECT_EQ(GetDocumentWildcards(*Find(1, "Word"), GetDocumentsItemName(), false), "*.doc;*.rtf");
}

// The folder name decides, wherever it stands in the path: application scripts give kind 1, system
// scripts kind 0, and a script in neither folder kind 2.
TEST_F(OptionCommandTest, DocExtTreeFollowsTheScriptFolderInAnyCase) {
  struct Case {
    const char* script;
    std::int32_t kind;
  } cases[] = {
      {"Application Scripts\\word.script", 1},
      {"C:\\Scripts\\APPLICATION SCRIPTS\\word.script", 1},
      {"system scripts\\word.script", 0},
      {"Guided\\word.script", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(DocExtCommand::TreeKindOfScript(c.script), c.kind);
    // Removes the item of the row before, as rows sharing a kind would otherwise pass on its
    // account.
    TreeManager().ClearTrees();
    // Only the script is set, not a tree kind: unlike an option, a document extension finds its
    // tree from the script's folder and so works outside a detection.
    executor_->GetScriptState().SetCurrentScript(c.script);
    EXPECT_TRUE(DocExtCommand(executor_.get(), "Word", ".doc", "", false).Execute());
    EXPECT_NE(Tree(c.kind).FindByPath("Word\\" + GetDocumentsItemName() + "\\.doc"), nullptr);
  }
}

// The undo record and the XML of the option commands.
class OptionCommandFormTest : public SettingsMachineTest {
 protected:
  // Reads from the start to the end and leaves the position there, so a caller that wants to load
  // from the file has to rewind it first.
  static std::vector<std::uint8_t> Bytes(mfc::CMemFile& file) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<win::UINT>(bytes.size()));
    return bytes;
  }
};

TEST_F(OptionCommandFormTest, UndoRecordBytes) {
  SettingsTreeOptionCommand command(executor_.get(), "A\\B", "S", "Ap", "");
  // Undone beforehand so that the flag appears in the record as 1 and differs from the default.
  command.Undo();
  mfc::CMemFile file;
  {
    // The inner scope destroys the archive, which flushes its buffer into the file. Without that
    // the bytes read below could be incomplete.
    mfc::CArchive archive(&file, mfc::CArchive::store);
    command.Serialize(archive);
  }
  // A string is stored as a length byte and its characters: the path "A\B" gives 3 and three
  // characters, "Ap" gives 2 and two, and the empty validate function a single zero. The undone
  // flag takes four bytes, lowest first.
  const std::vector<std::uint8_t> expected = {
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // first link: unset
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // second link: unset
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // start
      0x00,                                            // no message
      0x01,                                            // enabled
      0x03, 'A',  '\\', 'B',                           // the option path
      0x01, 0x00, 0x00, 0x00,                          // undone
      0x01, 'S',                                       // store function
      0x02, 'A',  'p',                                 // apply function
      0x00};                                           // validate function
  EXPECT_EQ(Bytes(file), expected);

  file.SeekToBegin();
  // Loaded into a default-made command without an executor, so everything checked below has to
  // come from the record.
  SettingsTreeOptionCommand read;
  {
    mfc::CArchive archive(&file, mfc::CArchive::load);
    read.Serialize(archive);
  }
  EXPECT_EQ(read.GetPath().GetString(), "A\\B");
  EXPECT_TRUE(read.IsUndone());
  EXPECT_EQ(read.GetApplyFunction(), "Ap");
  EXPECT_TRUE(read.IsSamePath(command));
  EXPECT_FALSE(read.IsSamePath(OptionCommand(executor_.get(), "a\\b")));
}

TEST_F(OptionCommandFormTest, DocExtReadsBackAsAnOptionCommand) {
  DocExtCommand command(executor_.get(), "Word", ".doc", "", false);
  mfc::CMemFile file;
  {
    mfc::CArchive archive(&file, mfc::CArchive::store);
    // Writing through a CObject pointer stores the runtime class ahead of the data, and loading
    // creates an object of the stored class. That is how the type written for a DocExtCommand
    // becomes visible.
    archive << static_cast<const mfc::CObject*>(&command);
  }
  file.SeekToBegin();
  mfc::CArchive archive(&file, mfc::CArchive::load);
  OptionCommand* read = nullptr;
  archive >> read;
  // The archive allocates the object it loads and the caller owns it, so it is put into a
  // unique_ptr at once.
  std::unique_ptr<OptionCommand> owned(read);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetRuntimeClass(), RUNTIME_CLASS(OptionCommand));
  EXPECT_EQ(read->GetPath().GetString(), "Word");
  // A clone is a plain OptionCommand too.
  EXPECT_EQ(command.Clone()->GetRuntimeClass(), RUNTIME_CLASS(OptionCommand));
  EXPECT_EQ(command.Clone()->GetPath().GetString(), "Word");
}

TEST_F(OptionCommandFormTest, UndoOutsideCountingOnlyAndEnabledByPath) {
  OptionCommand command(executor_.get(), "Item");
  EXPECT_TRUE(command.IsEnabled());
  // An empty path names no item, and such a command is not enabled.
  EXPECT_FALSE(OptionCommand(executor_.get(), "").IsEnabled());
  {
    // While this scope lives, commands are only counted, so Undo must leave the flag alone. The
    // same call takes effect once the block has ended.
    CommandCountingScope counting(StatusPtr(new Status(0, 100)), false, nullptr);
    command.Undo();
    EXPECT_FALSE(command.IsUndone());
  }
  command.Undo();
  EXPECT_TRUE(command.IsUndone());
  command.SetSelected(true);
  // The clone carries over the undone and selected flags and points to the same executor, which it
  // shares with the original.
  std::unique_ptr<OptionCommand> clone = command.Clone();
  EXPECT_TRUE(clone->IsUndone());
  EXPECT_TRUE(clone->IsSelected());
  EXPECT_EQ(clone->GetExecutor(), executor_.get());
}

// The name is derived and not stored separately: for "Office\Word" the XML has the name "Word"
// next to the full path.
TEST_F(OptionCommandFormTest, XmlNamesTheLastComponent) {
  struct Case {
    const char* path;
    bool selected;
    const char* xml;
  } cases[] = {
      {"Office\\Word", true, "<Name>Word</Name><Selected>true</Selected><Path>Office\\Word</Path>"},
      {"Word", false, "<Name>Word</Name><Selected>false</Selected><Path>Word</Path>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    OptionCommand command(executor_.get(), c.path);
    command.SetSelected(c.selected);
    const XMLDOMDocument document = xml_test::Load("<r/>");
    {
      // The second argument gives the direction, false for writing and true for reading. The block
      // ends the writing archive before the document is examined.
      XMLArchive archive(document.GetDocumentElement(), false, false);
      command.WriteXML(archive);
    }
    EXPECT_EQ(xml_test::Xml(document.GetDocumentElement()), std::string("<r>") + c.xml + "</r>");

    OptionCommand read;
    XMLArchive archive(document.GetDocumentElement(), true, false);
    // WriteXML serves both directions and follows the archive, so this call fills the empty
    // command. The full path must come back, not just the last component in the name.
    read.WriteXML(archive);
    EXPECT_EQ(read.GetPath().GetString(), c.path);
    EXPECT_EQ(read.IsSelected(), c.selected);
  }
}

}  // namespace
