/*
 * Writes a catalog's folders as nested FileTree elements and reads such elements back. The fixture
 * scripts a small disk; Write sends the children of C: through a writing archive and returns the
 * XML text, and Read applies a request to the children of C: in a catalog of the test's choice.
 * The tree parameters and the find decide how deep the output goes, what it holds and whether the
 * disk is read, which the script's listed vector shows. The last test looks up special folders and
 * uses no XML.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/request/tree_parameter_info.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/file_kyv_find.h"
#include "engine/storage/tests/file_test_support.h"
#include "platform/xml/tests/xml_parser_registration.h"
#include "shared/xml/tests/test_text.h"
#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_dom_element.h"

namespace {

using Script = ScriptedFileList::Script;

constexpr char kNamedFile[] =
    "<Name>%s</Name><Title>%s</Title><Selected>false</Selected><Enabled>true</Enabled>"
    "<SpecialFldrPath/>";

// Each round replaces the first %s left: first the one in Name, then the one in Title, since an
// entry without a title of its own shows its name there. A name that itself held %s would break
// the second round.
std::string Item(const std::string& name) {
  std::string text = kNamedFile;
  for (int i = 0; i < 2; ++i)
    text.replace(text.find("%s"), 2, name);
  return text;
}

// C: holds the folder Data (with a.txt and the folder Sub, holding b.txt) and the file c.txt;
// every folder is listed from the scripted disk.
class FileTreeXmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test tries to load a
    // document without the parser.
    ASSERT_TRUE(machine_.registered());
    script_->children["C:"] = {FolderEntry("Data"), FileEntry("c.txt")};
    script_->children["C:\\DATA"] = {FileEntry("a.txt"), FolderEntry("Sub")};
    script_->children["C:\\DATA\\SUB"] = {FileEntry("b.txt")};
    catalog_ = MakeFileCatalog(script_);
    catalog_->Change(FilePath(""), FileKYV("C:", KYV::kPresent, FileKYV::kFixedDrive, 0x10, "C:"));
  }

  // Looks C: up with the listing flag, so folders can be listed for the output. C: itself gets no
  // element; its children become the FileTree elements below Response.
  std::string Write(const TreeParameterInfo& parameters, const KYVFindPtr& find = {}) {
    XMLDOMDocument document = xml_test::Load("<Response/>");
    XMLArchive archive(document, false, false);
    catalog_->SerializeXML(archive, catalog_->Find(FilePath("C:"), 0, true, false), parameters,
                           find);
    return xml_test::Xml(document.GetDocumentElement());
  }

  // The second XMLArchive argument turns the archive to reading. The catalog is a parameter so
  // that a test can read into one that has no scripted disk.
  void Read(ShareableReferenceCounterPtr<FileCatalog>& catalog, const std::string& xml) {
    XMLDOMDocument document = xml_test::Load(xml);
    XMLArchive archive(document, true, false);
    catalog->SerializeXML(archive, catalog->Find(FilePath("C:"), 0, false, false),
                          TreeParameterInfo(), {});
  }

  // Declared first, so it is built before the other members and destroyed after them.
  xml_testing::XmlParserMachine machine_;
  std::shared_ptr<Script> script_ = std::make_shared<Script>();
  ShareableReferenceCounterPtr<FileCatalog> catalog_;
};

TEST_F(FileTreeXmlTest, RecurseClearWritesEmptySubTrees) {
  // With recursion off a folder still gets an empty SubTree, which tells it from a file. In the
  // second result Sub comes before a.txt, although the script gives it last: folders precede
  // files.
  EXPECT_EQ(Write(TreeParameterInfo("", false, false)),
            "<Response><FileTree>" + Item("Data") + "<SubTree/></FileTree><FileTree>" +
                Item("c.txt") + "</FileTree></Response>");
  EXPECT_EQ(Write(TreeParameterInfo()),
            "<Response><FileTree>" + Item("Data") + "<SubTree><FileTree>" + Item("Sub") +
                "<SubTree><FileTree>" + Item("b.txt") + "</FileTree></SubTree></FileTree>" +
                "<FileTree>" + Item("a.txt") + "</FileTree></SubTree></FileTree><FileTree>" +
                Item("c.txt") + "</FileTree></Response>");
}

TEST_F(FileTreeXmlTest, SelectedOnlyNeverReadsTheDisk) {
  // Only C: was listed: Data goes out without children.
  Write(TreeParameterInfo("", false, false));
  script_->listed.clear();
  // The lookup in Write still carries the listing flag, but C: is already listed, and Data, whose
  // children are unknown, has to be written as it stands.
  EXPECT_EQ(Write(TreeParameterInfo("", false, true, true)),
            "<Response><FileTree>" + Item("Data") + "<SubTree/></FileTree><FileTree>" +
                Item("c.txt") + "</FileTree></Response>");
  EXPECT_TRUE(script_->listed.empty());
}

TEST_F(FileTreeXmlTest, RefreshListsTheFolderAgain) {
  Write(TreeParameterInfo("", false, false));
  script_->listed.clear();
  // The fifth argument makes an already listed folder be read once more; Data stays out because
  // recursion is off.
  Write(TreeParameterInfo("", false, false, false, true));
  EXPECT_EQ(script_->listed, std::vector<std::string>{"C:"});
}

TEST_F(FileTreeXmlTest, FoldersOnlyFindWritesNoFile) {
  auto folders = KYVFindPtr(new FileKYVFind());
  static_cast<FileKYVFind*>(folders.get())->SetFoldersOnly(true);
  EXPECT_EQ(Write(TreeParameterInfo(), folders),
            "<Response><FileTree>" + Item("Data") + "<SubTree><FileTree>" + Item("Sub") +
                "<SubTree/></FileTree></SubTree></FileTree></Response>");
}

TEST_F(FileTreeXmlTest, ReadingAddsEntriesAndTakesOnlyTheSelection) {
  auto catalog = MakeFileCatalog();
  catalog->Change(FilePath(""), FileKYV("C:", KYV::kPresent, FileKYV::kFixedDrive, 0x10, "C:"));
  // c.txt has neither Selected nor SubTree, so it must arrive as an unselected file, while Data
  // becomes a folder through its SubTree.
  const std::string tree =
      "<Request><FileTree><Name>Data</Name><Selected>%d</Selected><SubTree>"
      "<FileTree><Name>a.txt</Name><Selected>true</Selected></FileTree></SubTree></FileTree>"
      "<FileTree><Name>c.txt</Name></FileTree></Request>";
  std::string selected = tree;
  selected.replace(selected.find("%d"), 2, "true");
  std::string cleared = tree;
  cleared.replace(cleared.find("%d"), 2, "false");

  Read(catalog, selected);
  const std::vector<unsigned char> first = SaveCatalog(*catalog);
  struct Expected {
    const char* path;
    int value;
    bool selected;
  };
  for (const Expected& e : {Expected{"C:\\Data", 0, true}, Expected{"C:\\Data\\a.txt", 1, true},
                            Expected{"C:\\c.txt", 1, false}}) {
    KYVConstIteratorPtr entry = catalog->Find(FilePath(e.path), e.value, false, false);
    ASSERT_TRUE(entry->IsValid()) << e.path;
    EXPECT_EQ((entry->Get().GetFlags() & KYV::kSelected) != 0, e.selected) << e.path;
  }
  EXPECT_FALSE(catalog->Find(FilePath("C:\\c.txt"), 0, false, false)->IsValid());

  // The same tree again changes nothing; another selection changes only that bit.
  Read(catalog, selected);
  EXPECT_EQ(SaveCatalog(*catalog), first);
  Read(catalog, cleared);
  EXPECT_FALSE(catalog->Find(FilePath("C:\\Data"), 0, false, false)->Get().GetFlags() &
               KYV::kSelected);
  // Setting the flag again must give the first bytes back, which shows that clearing it neither
  // added nor moved an entry.
  Read(catalog, selected);
  EXPECT_EQ(SaveCatalog(*catalog), first);
}

TEST(FileCatalogSpecialFolderTest, FindsAProfilesFolderBelowItsPseudoPath) {
  auto catalog = MakeFileCatalog();
  // The special name has the form number?name, and the lookup has to match both halves: 3 and
  // Personal find Bob, not Ann, whose number is 1, nor Cid, whose name is Favorites.
  auto special = [](const std::string& name, const std::string& special_name) {
    return FileKYV(name, KYV::kPresent | FileKYV::kHasSpecialFolderName, FileKYV::kSpecialFolder,
                   0x10, name, special_name);
  };
  // A folder elsewhere that claims the same name is not below the pseudo path.
  catalog->Change(FilePath(""), FileKYV("C:", KYV::kPresent, FileKYV::kFixedDrive, 0x10, "C:"));
  catalog->Change(FilePath(""), special("\\\\SpecialFolder?Personal", ""));
  catalog->Change(FilePath("\\\\SpecialFolder?Personal"), special("Ann", "1?Personal"));
  catalog->Change(FilePath("\\\\SpecialFolder?Personal"), special("Bob", "3?Personal"));
  catalog->Change(FilePath("\\\\SpecialFolder?Personal"), special("Cid", "3?Favorites"));

  KYVConstIteratorPtr found = catalog->FindSpecialFolder(3, "Personal");
  // A lookup without a match gives a null pointer, as the checks at the end show, so the pointer
  // is tested before IsValid.
  ASSERT_TRUE(found && found->IsValid());
  EXPECT_EQ(found->GetPath().GetString(), "\\\\SpecialFolder?Personal\\Bob");
  EXPECT_EQ(catalog->FindSpecialFolder(1, "Personal")->Get().GetName(), "Ann");
  EXPECT_FALSE(catalog->FindSpecialFolder(2, "Personal"));
  EXPECT_FALSE(catalog->FindSpecialFolder(3, "Desktop"));
}

}  // namespace
