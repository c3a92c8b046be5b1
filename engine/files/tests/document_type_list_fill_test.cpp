// Reading the file associations of a machine: document types, the programs that open them, the
// folder type, and the same list through the database-access server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/files/document_type_list.h"
#include "engine/files/tests/registry_machine.h"
#include "platform/win/tests/test_machine.h"
#include "shared/process/status.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

Entries Listed(DocumentTypeList::Iterator position) {
  Entries entries;
  for (; position.IsValid(); ++position)
    entries.emplace_back(position->name, DocumentTypeList::JoinPatterns(position));
  return entries;
}

// .doc and .dot share a description, their classes open with one program by a verb named as the
// default of "shell" and by "open"; .log and .txt have descriptions differing in case; .bmp has
// no "shell"; .url runs no .EXE; .xyz names a missing class, .nodesc a class without description.
constexpr char kAssociations[] = R"([HKEY_CLASSES_ROOT\.doc]
@="Word.Document"

[HKEY_CLASSES_ROOT\.dot]
@="Word.Template"

[HKEY_CLASSES_ROOT\Word.Document]
@="Word Document"

[HKEY_CLASSES_ROOT\Word.Document\shell]
@="edit"

[HKEY_CLASSES_ROOT\Word.Document\shell\open\command]
@="C:\\WINDOWS\\WORDPAD.EXE %1"

[HKEY_CLASSES_ROOT\Word.Document\shell\edit\command]
@="\"C:\\Program Files\\Office\\WinWord.exe\" /n \"%1\""

[HKEY_CLASSES_ROOT\Word.Template]
@="word document"

[HKEY_CLASSES_ROOT\Word.Template\shell\open\command]
@="C:\\PROGRA~1\\Office\\winword.exe /t"

[HKEY_CLASSES_ROOT\.log]
@="logfile"

[HKEY_CLASSES_ROOT\logfile]
@="TEXT DOCUMENT"

[HKEY_CLASSES_ROOT\logfile\shell\open\command]
@="notepad.exe %1"

[HKEY_CLASSES_ROOT\.txt]
@="txtfile"

[HKEY_CLASSES_ROOT\txtfile]
@="Text Document"

[HKEY_CLASSES_ROOT\.bmp]
@="Paint.Picture"

[HKEY_CLASSES_ROOT\Paint.Picture]
@="Bitmap Image"

[HKEY_CLASSES_ROOT\.url]
@="InternetShortcut"

[HKEY_CLASSES_ROOT\InternetShortcut]
@="Internet Shortcut"

[HKEY_CLASSES_ROOT\InternetShortcut\shell\open\command]
@="rundll32 ieframe.dll,OpenURL %l"

[HKEY_CLASSES_ROOT\.xyz]
@="Missing.Class"

[HKEY_CLASSES_ROOT\.nodesc]
@="NoDescription"

[HKEY_CLASSES_ROOT\NoDescription\shell\open\command]
@="nodesc.exe"

[HKEY_CLASSES_ROOT\Not.An.Extension]
@="Not a type"
)";

class DocumentTypeListFillTest : public files_testing::RegistryMachineTest {};

TEST_F(DocumentTypeListFillTest, TypesAndProgramsFromTheClassesOfEachExtension) {
  Import(kAssociations);
  StatusPtr status(new Status(0, 100));
  DocumentTypeList list;
  list.Fill(status.get(), nullptr);

  EXPECT_EQ(Listed(list.GetDocumentTypes()), (Entries{{"Bitmap Image", "*.bmp"},
                                                      {"Folder", ""},
                                                      {"Internet Shortcut", "*.url"},
                                                      {"TEXT DOCUMENT", "*.log;*.txt"},
                                                      {"Word Document", "*.doc;*.dot"}}));
  EXPECT_EQ(Listed(list.GetApplications()),
            (Entries{{"NOTEPAD.EXE", "*.log"}, {"WINWORD.EXE", "*.doc;*.dot"}}));
  EXPECT_TRUE(status->IsFinished());
  EXPECT_GE(status->GetMaxRange(), 16);
  EXPECT_EQ(status->GetPosition(), status->GetMaxRange());

  // The server reads the same registry into the same list.
  DocumentTypeList served;
  served.Fill(nullptr, client_.get());
  EXPECT_EQ(Listed(served.GetDocumentTypes()), Listed(list.GetDocumentTypes()));
  EXPECT_EQ(Listed(served.GetApplications()), Listed(list.GetApplications()));
}

TEST_F(DocumentTypeListFillTest, ACancelledWalkStillAddsTheFolderType) {
  Import(kAssociations);
  StatusPtr status(new Status(0, 100));
  status->SetCancelled(true);
  DocumentTypeList list;
  list.Fill(status.get(), nullptr);
  EXPECT_EQ(Listed(list.GetDocumentTypes()), (Entries{{"Folder", ""}}));
  EXPECT_TRUE(Listed(list.GetApplications()).empty());
  EXPECT_TRUE(status->IsFinished());
}

TEST_F(DocumentTypeListFillTest, TheFolderTypeTakesTheMachinesTextOnce) {
  Import("[HKEY_CLASSES_ROOT\\Folder]\r\n@=\"File Folder\"\r\n");
  // The text is kept for the life of a process: a fresh one sees the first reading, made
  // through the server, and keeps it when the machine's text changes.
  const auto first_reading_is_kept = [this] {
    const bool first = DocumentTypeList::GetFolderTypeName(client_.get()) == "File Folder";
    Import("[HKEY_CLASSES_ROOT\\Folder]\r\n@=\"Changed\"\r\n");
    DocumentTypeList list;
    list.Fill(nullptr, nullptr);
    const DocumentTypeList::Iterator folder = list.FindDocumentType("File Folder");
    return first && folder.IsValid() && DocumentTypeList::JoinPatterns(folder).empty() &&
           !list.FindDocumentType("Changed").IsValid();
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(first_reading_is_kept() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(DocumentTypeListEmptyRegistryTest, AMachineWithoutAssociationsHasTheFolderTypeAlone) {
  win::testing::TestMachine machine;
  DocumentTypeList list;
  list.Fill(nullptr, nullptr);
  EXPECT_EQ(Listed(list.GetDocumentTypes()), (Entries{{"Folder", ""}}));
  EXPECT_TRUE(Listed(list.GetApplications()).empty());
}

TEST(DocumentTypeListCommandTest, TheProgramOfACommandLine) {
  struct Case {
    const char* command;
    const char* program;  // "" when none is added
  } cases[] = {
      {"\"C:\\Program Files\\Sample Editor\\Editor.exe\" -n \"%1\"", "EDITOR.EXE"},
      {"c:\\windows\\notepad.exe %1", "NOTEPAD.EXE"},
      {"wordpad.EXE", "WORDPAD.EXE"},
      {"\"C:\\Tools\\exec.exe.bak\\run.exe\"", "EXEC.EXE"},
      {"rundll32 shell32.dll,OpenAs_RunDLL %1", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    DocumentTypeList list;
    list.AddApplicationFromCommand(c.command, ".txt");
    const Entries expected = *c.program ? Entries{{c.program, "*.txt"}} : Entries{};
    EXPECT_EQ(Listed(list.GetApplications()), expected) << c.command;
  }
}

}  // namespace
