/*
 * Follows a file entry through the forms it takes: made from a name, from a plain record or from
 * Windows find data, then compared, archived, written as XML and dumped. The constructor settles
 * the shown name, the title and the flags that say which optional fields exist, and the archive
 * relies on those flags to decide what follows the fixed fields. The helpers at the top build
 * expected archives byte by byte, so a change of the stored format fails here. XML is the narrow
 * way in: it may change the name and the selection, and the rest of the entry stays.
 */
#include "engine/storage/file_kyv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/storage/file_titles.h"
#include "engine/storage/tests/catalog_test_support.h"
#include "platform/mfc/exception.h"
#include "platform/res/version.h"
#include "platform/win/find_file.h"
#include "platform/xml/tests/xml_parser_registration.h"
#include "shared/paths/file_path.h"
#include "shared/xml/tests/test_text.h"
#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_dom_element.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Archived(FileKYV entry) {
  return ArchiveEntry(entry);
}

FileKYV ReadBack(Bytes bytes) {
  return UnarchiveEntry<FileKYV>(std::move(bytes));
}

// The length byte and the text. Reserved first: GCC 12 at -O2 takes a one-byte vector grown by
// insert for an out-of-bounds copy (-Warray-bounds).
Bytes Text(const std::string& text) {
  Bytes bytes;
  bytes.reserve(text.size() + 1);
  // One byte holds the length, so this suits short texts: a size of 256 would come out as 0.
  bytes.push_back(static_cast<unsigned char>(text.size()));
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// One lower-case letter anywhere, as in x.TXT, leaves the text alone. Otherwise the first letter,
// and a letter after a backslash or underscore, stays capital and the rest are lowered; a dot or a
// space starts nothing new. So README.TXT gives Readme.txt, while in 123.DAT the D is the first
// letter and stays.
TEST(FileKYVTest, NameCaseRecasesOnlyAllCapitalNames) {
  struct Case {
    const char* text;
    const char* cased;
  } cases[] = {
      {"README.TXT", "Readme.txt"},   {"MY_DOCS", "My_Docs"},
      {"C:\\WINDOWS", "C:\\Windows"}, {"MY DOCUMENTS", "My documents"},
      {"ReadMe.TXT", "ReadMe.TXT"},   {"x.TXT", "x.TXT"},
      {"123.DAT", "123.Dat"},         {"", ""},
      {"A\\B_C D", "A\\B_C d"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NameCase(c.text), c.cased) << c.text;
}

TEST(FileKYVTest, ExtensionIsTheTextAfterTheLastDot) {
  struct Case {
    const char* name;
    const char* extension;
  } cases[] = {
      {"archive.tar.gz", "gz"},
      {"name.", ""},
      {"name", ""},
      {".profile", "profile"},
  };
  for (const Case& c : cases) {
    FileKYV entry(c.name, KYV::kValue, FileKYV::kFile, 0, c.name);
    EXPECT_EQ(entry.GetExtension(), c.extension) << c.name;
  }
  // The cache follows the name a reading brings.
  FileKYV entry("old.txt", KYV::kValue, FileKYV::kFile, 0, "old.txt");
  // Asked first so that txt is cached; otherwise the check after the assignment could not show up
  // a stale cache.
  EXPECT_EQ(entry.GetExtension(), "txt");
  entry = ReadBack(Archived(FileKYV("new.doc", KYV::kValue, FileKYV::kFile, 0, "new.doc")));
  EXPECT_EQ(entry.GetExtension(), "doc");
}

TEST(FileKYVTest, TitleRuleAndSpecialFolderFlags) {
  // Without a title argument the name goes through NameCase and the title is the same text. The
  // next entry passes its own name as title: it keeps its capitals, and kHasTitle stays clear.
  FileKYV untitled("README.TXT", KYV::kValue, FileKYV::kFile, 0x20);
  EXPECT_EQ(untitled.GetName(), "Readme.txt");
  EXPECT_EQ(untitled.GetTitle(), "Readme.txt");
  EXPECT_EQ(untitled.GetFlags(), KYV::kValue);

  FileKYV same("DATA", 0, FileKYV::kFolder, 0x10, "DATA");
  EXPECT_EQ(same.GetName(), "DATA");
  EXPECT_FALSE(same.HasFlags(FileKYV::kHasTitle));

  FileKYV drive("C:", KYV::kPresent, FileKYV::kFixedDrive, 0x10, "System (C:)");
  EXPECT_EQ(drive.GetFlags(), KYV::kPresent | FileKYV::kHasTitle);

  FileKYV special("\\\\SpecialFolder?Personal", KYV::kPresent, FileKYV::kSpecialFolder, 0x10,
                  "My Documents", "0?Personal", "C:\\Docs");
  // 0x20 is kPresent; 0x00010000 marks the title, 0x00100000 the special folder name and
  // 0x00200000 its path. The entry without a path lacks the last, which gives 0x00110020.
  EXPECT_EQ(special.GetFlags(), 0x00310020u);
  FileKYV no_path("\\\\SpecialFolder?Personal", KYV::kPresent, FileKYV::kSpecialFolder, 0x10,
                  "My Documents", "0?Personal");
  EXPECT_EQ(no_path.GetFlags(), 0x00110020u);

  // From a record of another kind: a folder or a file of its name with its KYV fields.
  KYV plain_folder("Dir", KYV::kPresent);
  // kValue decides the type. A folder gets the attribute 0x10 and a file none, as the plain record
  // has no attributes to pass on.
  FileKYV folder{plain_folder};
  EXPECT_EQ(folder.GetType(), FileKYV::kFolder);
  EXPECT_EQ(folder.GetAttributes(), 0x10);
  KYV plain_file("f.txt", KYV::kValue | KYV::kHasSize);
  plain_file.SetSize(9);
  FileKYV file{plain_file};
  EXPECT_EQ(file.GetType(), FileKYV::kFile);
  EXPECT_EQ(file.GetAttributes(), 0);
  EXPECT_EQ(file.GetSize(), 9u);
  EXPECT_EQ(file.GetName(), "f.txt");
}

TEST(FileKYVTest, FoundEntriesAndFindDataRoundTrip) {
  win::WIN32_FIND_DATA found{};
  found.dwFileAttributes = 0x21;
  found.ftCreationTime = {1, 2};
  found.ftLastWriteTime = {3, 4};
  found.ftLastAccessTime = {5, 6};
  found.nFileSizeHigh = 1;
  found.nFileSizeLow = 7;
  std::snprintf(found.cFileName, sizeof found.cFileName, "SETUP.EXE");
  win::VS_FIXEDFILEINFO version{};
  version.dwFileVersionMS = 0x00050001;
  version.dwFileVersionLS = 0x00020003;

  FileKYV file(found, version);
  EXPECT_EQ(file.GetName(), "Setup.exe");
  // 0x1 is kValue and 0x00040000 the version; the folder below, made without a version, has
  // neither, and both share the upper bits 0x0C000000.
  EXPECT_EQ(file.GetFlags(), 0x0C040001u);
  EXPECT_EQ(file.GetType(), FileKYV::kFile);
  EXPECT_EQ(file.GetAttributes(), 0x21);
  EXPECT_EQ(file.GetSize(), 0x100000007u);
  // The high half goes into the upper 32 bits, as with the size, where 1 and 7 give 0x100000007.
  // Slot 0 holds the last write, 1 the creation and 2 the last access.
  EXPECT_EQ(file.GetTime(1), 0x0000000200000001u);
  EXPECT_EQ(file.GetTime(0), 0x0000000400000003u);
  EXPECT_EQ(file.GetTime(2), 0x0000000600000005u);
  EXPECT_TRUE(file.HasVersion());
  EXPECT_EQ(file.GetVersion(), 0x0005000100020003u);

  found.dwFileAttributes = 0x10;
  FileKYV folder(found);
  EXPECT_EQ(folder.GetFlags(), 0x0C000000u);
  EXPECT_EQ(folder.GetType(), FileKYV::kFolder);
  EXPECT_FALSE(folder.HasVersion());

  win::WIN32_FIND_DATA back{};
  file.ToFindData(back);
  // The recased name goes out, not the SETUP.EXE that came in.
  EXPECT_STREQ(back.cFileName, "Setup.exe");
  EXPECT_EQ(back.dwFileAttributes, 0x21u);
  EXPECT_EQ(back.nFileSizeHigh, 1u);
  EXPECT_EQ(back.nFileSizeLow, 7u);
  EXPECT_EQ(back.ftLastAccessTime.dwHighDateTime, 6u);
}

TEST(FileKYVTest, DiffersFromRules) {
  FileKYV base("a.txt", KYV::kValue | KYV::kPresent | KYV::kHasSize, FileKYV::kFile, 0x20, "a.txt");
  base.SetSize(10);
  // Applies one change to a copy of base, so that a row differs from it in that alone.
  auto with = [&](auto change) {
    FileKYV copy(base);
    change(copy);
    return copy;
  };
  FileKYV titled("a.txt", base.GetFlags(), FileKYV::kFile, 0x20, "Other");
  titled.SetSize(99);
  FileKYV titled_too("a.txt", base.GetFlags(), FileKYV::kFile, 0x20, "Else");
  titled_too.SetSize(99);
  // DiffersFrom is not symmetric: a registration flag counts when the entry has it and the other
  // lacks it, not the reverse. A title on the other entry keeps the sizes, 10 against 99, from
  // counting. A folder type against a file type is no difference, while a drive type is.
  struct Case {
    const char* what;
    FileKYV entry;
    FileKYV other;
    bool differs;
  } cases[] = {
      {"equal", base, base, false},
      {"only one has a title, sizes differ", base, titled, false},
      {"titles differ, sizes differ", titled_too, titled, false},
      {"size differs", with([](FileKYV& e) { e.SetSize(11); }), base, true},
      {"attributes differ", FileKYV("a.txt", base.GetFlags(), FileKYV::kFile, 0x21, "a.txt"), base,
       true},
      {"folder over file type", FileKYV("a.txt", base.GetFlags(), FileKYV::kFolder, 0x20, "a.txt"),
       base, false},
      {"drive type differs", FileKYV("a.txt", base.GetFlags(), FileKYV::kFixedDrive, 0x20, "a.txt"),
       base, true},
      {"to be registered", with([](FileKYV& e) { e.SetRegistrationFlag(true); }), base, true},
      {"registered already", base, with([](FileKYV& e) { e.SetRegistrationFlag(true); }), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.entry.DiffersFrom(c.other), c.differs) << c.what;
  // A record that is no FileKYV counts as different, even with the same name and flags.
  EXPECT_TRUE(base.DiffersFrom(KYV("a.txt", base.GetFlags())));
}

TEST(FileKYVTest, ArchivedBytesArePinned) {
  // The flags are a 32-bit word, lowest byte first. The name, the type byte and the attributes
  // follow, and then the optional fields that the flags call for. A title sets 0x00010000, so the
  // third byte of the word becomes 1.
  const Bytes head = {0x21, 0, 0, 0};
  FileKYV plain("a.txt", 0x21, FileKYV::kFile, 0x20, "a.txt");
  FileKYV titled("a.txt", 0x21, FileKYV::kFile, 0x20, "Title");
  FileKYV versioned("x.exe", 0x40021, FileKYV::kFile, 0x20, "x.exe");
  win::VS_FIXEDFILEINFO version{};
  // Archived ahead of the second half, lowest byte first: 0x01020304 becomes 4, 3, 2, 1.
  version.dwFileVersionMS = 0x01020304;
  version.dwFileVersionLS = 0x05060708;
  versioned.SetVersion(version);
  FileKYV special("\\\\SpecialFolder?Personal", 0x20, FileKYV::kSpecialFolder, 0x10, "My Documents",
                  "0?Personal", "C:\\Docs");
  struct Case {
    const char* what;
    FileKYV entry;
    Bytes bytes;
  } cases[] = {
      {"plain", plain, Concat({head, Text("a.txt"), {7, 0x20}})},
      {"title", titled, Concat({{0x21, 0, 1, 0}, Text("a.txt"), {7, 0x20}, Text("Title")})},
      {"version", versioned,
       Concat({{0x21, 0, 4, 0}, Text("x.exe"), {7, 0x20}, {4, 3, 2, 1, 8, 7, 6, 5}})},
      {"special folder", special,
       Concat({{0x20, 0, 0x31, 0},
               Text("\\\\SpecialFolder?Personal"),
               {9, 0x10},
               Text("My Documents"),
               Text("0?Personal"),
               Text("C:\\Docs")})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Archived(c.entry), c.bytes) << c.what;
    // Reads the expected bytes, not those just written, so reading is checked by itself even when
    // writing fails.
    FileKYV back = ReadBack(c.bytes);
    EXPECT_EQ(back.GetName(), c.entry.GetName()) << c.what;
    EXPECT_EQ(back.GetFlags(), c.entry.GetFlags()) << c.what;
    EXPECT_EQ(back.GetTitle(), c.entry.GetTitle()) << c.what;
    EXPECT_EQ(back.GetType(), c.entry.GetType()) << c.what;
    EXPECT_EQ(back.GetVersion(), c.entry.GetVersion()) << c.what;
    EXPECT_EQ(back.GetSpecialFolderName(), c.entry.GetSpecialFolderName()) << c.what;
    EXPECT_EQ(back.GetSpecialFolderPath(), c.entry.GetSpecialFolderPath()) << c.what;
  }
  // A version kept by a folder is not archived: only files carry one.
  FileKYV folder("d", 0x40020, FileKYV::kFolder, 0x10, "d");
  folder.SetVersion(version);
  // The version flag stays set, as the 4 in the third byte, though no version follows, so a reader
  // has to look at the type as well as the flag.
  EXPECT_EQ(Archived(folder), Concat({{0x20, 0, 4, 0}, Text("d"), {6, 0x10}}));
}

TEST(FileKYVTest, TypeAboveNineIsRefused) {
  Bytes bytes = Concat({{0x21, 0, 0, 0}, Text("a"), {10, 0}});
  try {
    ReadBack(bytes);
    FAIL() << "type 10 was read";
  } catch (const mfc::CArchiveException& e) {
    EXPECT_EQ(e.m_cause, mfc::CArchiveException::genericException);
  }
  // Byte 6 is the type: four flag bytes, the length byte and the one-letter name come before it.
  // ReadBack took a copy, so the array can be used again.
  bytes[6] = 9;
  EXPECT_EQ(ReadBack(bytes).GetType(), FileKYV::kSpecialFolder);
}

// Documents are made through the COM runtime, on a machine where the parser is registered.
class FileKYVXmlTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(machine_.registered()); }

  xml_testing::XmlParserMachine machine_;
};

TEST_F(FileKYVXmlTest, WritesTheDisplayElements) {
  XMLDOMDocument document = xml_test::Load("<FileTree/>");
  XMLArchive archive(document, false, false);
  // Enabled is written as the opposite of kDisabled, and SpecialFldrPath appears even though the
  // entry has no path.
  FileKYV entry("Docs", KYV::kPresent | KYV::kSelected | KYV::kDisabled, FileKYV::kFolder, 0x10,
                "My Docs");
  entry.SerializeXML(archive, FilePath("C:"));
  EXPECT_EQ(xml_test::Xml(document.GetDocumentElement()),
            "<FileTree><Name>Docs</Name><Title>My Docs</Title><Selected>true</Selected>"
            "<Enabled>false</Enabled><SpecialFldrPath/></FileTree>");
}

TEST_F(FileKYVXmlTest, ReadingKeepsOnlyNameAndSelection) {
  struct Case {
    const char* xml;
    int code;  // 0: read
    // 0 in a refused row means that the error is not compared; 87 is ERROR_INVALID_PARAMETER,
    // given for the unknown element Other.
    win::DWORD error;
    const char* name;
    bool selected;
  } cases[] = {
      {"<e><Name>New</Name><Title>T</Title><Selected>true</Selected><Enabled>false</Enabled>"
       "<Icon>3</Icon><SpecialFldrPath>C:\\X</SpecialFldrPath><SubTree/></e>",
       0, 0, "New", true},
      {"<e><Name>New</Name></e>", 0, 0, "New", false},
      {"<e><Name>New</Name><Selected>true</Selected><Other/></e>", 9, 87, "", false},
      {"<e><Title>T</Title></e>", 9, 0, "", false},
  };
  for (const Case& c : cases) {
    XMLDOMDocument document = xml_test::Load(c.xml);
    XMLArchive archive(document, true, false);
    // The title differs from the T in the XML, so taking it over would show: it must remain Title
    // even where the name becomes New.
    FileKYV entry("Old", KYV::kPresent | KYV::kDisabled, FileKYV::kFolder, 0x10, "Title");
    int code = 0;
    win::DWORD error = 0;
    try {
      entry.SerializeXML(archive, FilePath("C:"));
    } catch (const XMLArchiveException& e) {
      code = e.GetCode();
      error = e.GetError();
    }
    EXPECT_EQ(code, c.code) << c.xml;
    if (c.code != 0) {
      if (c.error != 0) {
        EXPECT_EQ(error, c.error) << c.xml;
      }
      continue;
    }
    EXPECT_EQ(entry.GetName(), c.name) << c.xml;
    EXPECT_EQ(entry.HasFlags(KYV::kSelected), c.selected) << c.xml;
    EXPECT_EQ(entry.GetTitle(), "Title") << c.xml;
    EXPECT_TRUE(entry.HasFlags(KYV::kDisabled)) << c.xml;
  }
}

TEST(FileKYVTest, DumpAddsTypeAttributesAndTitle) {
  RecordingLog log;
  FileKYV("C:", KYV::kPresent, FileKYV::kFixedDrive, 0x10, "System (C:)").Dump(&log, "\t");
  ASSERT_EQ(log.lines().size(), 2u);
  // The prefix goes before both lines. 0x00010020 is kPresent with kHasTitle, which is set because
  // the title differs from the name.
  EXPECT_EQ(log.lines()[0], "\t\"C:\" (0x00010020)");
  EXPECT_EQ(log.entries()[1], (std::pair<std::string, int>{
                                  "\t{type=2, attribs=00000010, title=\"System (C:)\"}", 3}));
}

}  // namespace
