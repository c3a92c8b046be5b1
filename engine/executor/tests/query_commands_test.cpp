// The questions scripts ask, on a sample machine: existence live and from captured data, named
// enumerations through the storer a path picks, Detect with its APPLICATIONPATH mapping on both
// sides, RetrieveValue and Language.
#include "engine/executor/query_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/accounts/path_map.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/accounts/path_mapping.h"
#include "engine/executor/detect_command.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/retrieve_value_command.h"
#include "engine/executor/tests/registry_machine_test.h"
#include "engine/storage/engine_strings.h"
#include "servers/options/tests/options_machine.h"
#include "shared/files/shortcut_file.h"
#include "shared/ui/resource_helpers.h"

namespace {

using registry_testing::DeleteKey;
using registry_testing::FillApp;
using registry_testing::SetString;

constexpr char kApp[] = "HKLM\\Software\\Vendor\\App";

class QueryCommandTest : public registry_testing::RegistryMachineTest {
 protected:
  // Writes on the host's side of drive C:, so files exist before the command under test looks for
  // them.
  void WriteFile(const std::string& below_c, const std::string& text) {
    options_testing::WriteHostFile(dir_ / "drive_c" / below_c, text);
  }
  // Swaps the side flags only. Tests that need captured data reopen the storage themselves first.
  void BecomeDestination() {
    executor_.SetFlag(ExecutorThread::kSourceSide, false);
    executor_.SetFlag(ExecutorThread::kDestinationSide, true);
  }
  // The names an enumeration event gives, through the command kind that asks for them.
  template <class Command>
  std::vector<std::string> Drain(const std::string& key) {
    std::vector<std::string> names;
    std::string name;
    // A new command is made for each name and writes it into the shared string. The loop ends on
    // the first request that fails, which is also how an enumeration of another kind gives an
    // empty list.
    while (Command(&executor_, key, name).Execute())
      names.push_back(name);
    return names;
  }
  // Text and level must match in the same entry; the right text at another level does not count.
  bool Logged(const std::string& text, int level) const {
    for (const auto& [line, line_level] : debug_.entries()) {
      if (line == text && line_level == level)
        return true;
    }
    return false;
  }
  // Finds the mapping that Detect records for the current script. The lookup goes by the script's
  // path, so changing the current script changes which mapping is found. Null when there is no
  // path map.
  PathMappingPtr ApplicationPath() {
    PathMapPtr map = executor_.GetPathMapManager().GetPathMap(StatusPtr(), true);
    return map ? map->FindMapping(FilePath(executor_.GetScriptState().GetCurrentScript()),
                                  ExecutorScriptState::kApplicationPathName, FilePath(),
                                  PathMapping::kScript)
                     .GetMapping()
               : PathMappingPtr();
  }
};

TEST_F(QueryCommandTest, ExistenceByKindAndSide) {
  FillApp();
  WriteFile("app.ini", "[One]\na=1\n");
  EXPECT_TRUE(KeyExistsCommand(&executor_, kApp, false).Execute());
  EXPECT_TRUE(ValueExistsCommand(&executor_, kApp, "Text", false).Execute());
  EXPECT_TRUE(KeyExistsCommand(&executor_, "C:\\app.ini\\One", false).Execute());
  EXPECT_TRUE(ValueExistsCommand(&executor_, "C:\\app.ini\\One", "a", false).Execute());
  EXPECT_TRUE(FileExistsCommand(&executor_, "C:\\app.ini", false).Execute());
  // The path exists but is a file, so the directory question is answered with no.
  EXPECT_FALSE(DirectoryExistsCommand(&executor_, "C:\\app.ini", false).Execute());

  // The captured data cannot answer on the source: the key "does not exist".
  KeyExistsCommand from_catalog(&executor_, kApp, true);
  EXPECT_FALSE(from_catalog.Execute());
  EXPECT_TRUE(Logged("Key does not exist: \"" + std::string(kApp) + "\"", 0));
  // No value path at all.
  KeyExistsCommand no_kind(&executor_, "C:\\plain.txt", false);
  EXPECT_FALSE(no_kind.Execute());
  EXPECT_EQ(no_kind.GetMessage(), "Key does not exist: \"C:\\plain.txt\"");

  ASSERT_TRUE(Storer().Store(status_, RegistryPath(kApp), std::nullopt, false, "", true));
  ASSERT_TRUE(Memory().Reopen());
  BecomeDestination();
  // Subkeys go first, since Windows does not delete a registry key that still has subkeys through
  // its plain delete call.
  ASSERT_TRUE(DeleteKey(kApp + std::string("\\Sub\\Deeper")));
  ASSERT_TRUE(DeleteKey(kApp + std::string("\\Sub")));
  ASSERT_TRUE(DeleteKey(kApp));
  EXPECT_TRUE(KeyExistsCommand(&executor_, kApp, true).Execute());
  // With the live key gone, the same question gets different answers: the captured data still has
  // the key, the registry does not.
  EXPECT_FALSE(KeyExistsCommand(&executor_, kApp, false).Execute());
  ValueExistsCommand value(&executor_, kApp, "Number", true);
  EXPECT_TRUE(value.Execute());
  EXPECT_EQ(value.GetMessage(), "Value exists: \"" + std::string(kApp) + "\", \"Number\"");
}

TEST_F(QueryCommandTest, EnumerationsGoToTheStorerThePathPicks) {
  FillApp();
  WriteFile("Folder.INI/first.txt", "1");
  WriteFile("Folder.INI/second.txt", "2");
  WriteFile("app.ini", "[One]\na=1\n[Two]\nb=2\n");
  // An existing folder is the file storer's, ".INI" in its name notwithstanding.
  EXPECT_TRUE(BeginEnumCommand(&executor_, "files", "C:\\Folder.INI", false).Execute());
  // Asking a file enumeration for keys gives nothing and must not use it up: both files are still
  // listed below.
  EXPECT_EQ(Drain<EnumKeyCommand>("files"), std::vector<std::string>{});
  // Clears what the failed key request may have logged, so the message checked after the loop
  // comes from the file requests.
  debug_.Clear();
  std::vector<std::string> files;
  std::string name;
  // Written out instead of using Drain, because each successful request is also checked for an
  // empty message. Only the one that finds no more files logs something.
  for (;;) {
    EnumFilesCommand next(&executor_, "files", name);
    if (!next.Execute())
      break;
    EXPECT_EQ(next.GetMessage(), "");
    files.push_back(name);
  }
  EXPECT_EQ(files, (std::vector<std::string>{"first.txt", "second.txt"}));
  EXPECT_TRUE(Logged(FormatString(LoadEngineString(9612).c_str(), "files"), 0));

  EXPECT_TRUE(BeginEnumCommand(&executor_, "sections", "C:\\app.ini", false).Execute());
  // The same file answers by depth: the path of the file alone lists its sections, and a path that
  // goes on to a section lists that section's keys.
  EXPECT_EQ(Drain<EnumKeyCommand>("sections"), (std::vector<std::string>{"One", "Two"}));
  EXPECT_TRUE(BeginEnumCommand(&executor_, "keys", "C:\\app.ini\\Two", false).Execute());
  EXPECT_EQ(Drain<EnumValuesCommand>("keys"), std::vector<std::string>{"b"});
  EXPECT_TRUE(BeginEnumCommand(&executor_, "values", kApp + std::string("\\Sub"), false).Execute());
  EXPECT_EQ(Drain<EnumValuesCommand>("values"), std::vector<std::string>{"Kept"});
  // Sets one variable for the user so that the environment listing cannot be empty. Only the count
  // is checked, since the machine may have others.
  SetString("HKEY_CURRENT_USER\\Environment", "ONLY", "1");
  EXPECT_TRUE(BeginEnumCommand(&executor_, "variables", "HKEU", false).Execute());
  EXPECT_NE(Drain<EnumValuesCommand>("variables").size(), 0u);

  // An empty path fits no storer, so nothing is begun and the refusal names the path it was given.
  BeginEnumCommand refused(&executor_, "none", "", false);
  EXPECT_FALSE(refused.Execute());
  EXPECT_EQ(refused.GetMessage(), FormatString(LoadEngineString(9610).c_str(), ""));
}

TEST_F(QueryCommandTest, DetectFindsTheQuotedExecutableAndRecordsItsFolder) {
  // The shortcut written below and the search through shortcuts need these servers. They lie on
  // the host, which is reached through drive Z:.
  for (const char* server : {"KYVShortcutMap.dll", "TalvoraStatusImpl.dll", "VrnlShell.dll"})
    ASSERT_TRUE(
        options_testing::RegisterServer(std::string("Z:") + VRNL_COMPONENTS_DIR + "/" + server));
  WriteFile("Tools/App/app.exe", "exe");
  WriteFile("Tools/Other/other.exe", "exe");
  // The shortcut points to a folder that the registry value does not mention, so finding other.exe
  // there proves that the shortcut was used.
  const std::string shortcut_path = "C:\\Documents and Settings\\User\\Desktop\\Other.lnk";
  FilePath(shortcut_path).GetParent().CreateDirectory();
  ShortcutFile shortcut{FilePath(shortcut_path), false};
  ASSERT_TRUE(shortcut.Open());
  ASSERT_TRUE(shortcut.SetTargetPath("C:\\Tools\\Other\\other.exe"));
  ASSERT_TRUE(shortcut.Save());
  // The value is quoted, as programs often write it. Detect has to drop the quotes before it can
  // use the path.
  SetString(kApp, "Path", "\"C:\\Tools\\App\\app.exe\"");
  // The mapping is recorded under this script, so it must be set before Detect runs.
  executor_.GetScriptState().SetCurrentScript("Application Scripts\\App.script");

  {
    // While commands are being counted, Detect looks for nothing and answers false. The check
    // after the block shows that no mapping was recorded either.
    StatusPtr counted(new Status(0, 100));
    CommandCountingScope scope(counted, false, &StorageOf());
    EXPECT_FALSE(DetectCommand(&executor_, "app.exe", kApp + std::string("\\Path")).Execute());
  }
  EXPECT_FALSE(ApplicationPath());

  // The last part of the path names the value: Path below the App key. Its text, without quotes,
  // is C:\Tools\App\app.exe, so that is the detected file, and the mapping's source is its folder,
  // C:\Tools\App.
  DetectCommand detect(&executor_, "app.exe", kApp + std::string("\\Path"));
  EXPECT_TRUE(detect.Execute());
  EXPECT_EQ(detect.GetDetectedFile().GetString(), "C:\\Tools\\App\\app.exe");
  PathMappingPtr mapping = ApplicationPath();
  ASSERT_TRUE(mapping);
  EXPECT_EQ(mapping->GetSourcePath().GetString(), "C:\\Tools\\App");

  // Not where the value says: a shortcut to it tells the folder.
  executor_.GetScriptState().SetCurrentScript("Application Scripts\\Other.script");
  // The value leads to C:\Tools\App, which has no other.exe. The shortcut on the desktop targets
  // C:\Tools\Other\other.exe, and its folder becomes the answer.
  DetectCommand by_shortcut(&executor_, "other.exe", kApp + std::string("\\Path"));
  EXPECT_TRUE(by_shortcut.Execute());
  EXPECT_EQ(by_shortcut.GetDetectedFolder().GetString(), "C:\\Tools\\Other");
  // Not there at all: the source logs it.
  EXPECT_FALSE(DetectCommand(&executor_, "third.exe", kApp + std::string("\\Path")).Execute());
  EXPECT_TRUE(Logged(FormatString(LoadEngineString(9603).c_str(), "third.exe"), 3));

  // The destination answers with the destination of the mapping it received.
  executor_.GetScriptState().SetCurrentScript("Application Scripts\\App.script");
  BecomeDestination();
  // Builds by hand what the destination would have received. The name and the script's path are
  // what the lookup goes by, so both must match the current script's.
  PathMappingPtr received(new PathMapping(PathMapping::kScript, 0));
  received->SetName(ExecutorScriptState::kApplicationPathName);
  received->SetScriptPath(FilePath("Application Scripts\\App.script"));
  received->SetSourcePath(FilePath("C:\\Tools\\App"));
  received->SetDestinationPath(FilePath("D:\\Apps\\App"));
  ASSERT_TRUE(executor_.GetPathMapManager().GetPathMap(StatusPtr(), true)->Add(received).IsValid());
  DetectCommand destination(&executor_, "app.exe", kApp + std::string("\\Path"));
  EXPECT_TRUE(destination.Execute());
  // The test puts no program in D:\Apps\App. The answer comes from the mapping alone, not from a
  // search for app.exe on this side.
  EXPECT_EQ(destination.GetDetectedFolder().GetString(), "D:\\Apps\\App");
}

TEST_F(QueryCommandTest, RetrieveValueAnswersByKind) {
  FillApp();
  WriteFile("app.ini", "[One]\na=1\n");
  // Outcome and text are separate because a missing registry value still succeeds, with empty
  // text. An INI path without a key, the environment without a name and a path that is no value
  // path fail.
  struct Case {
    std::string path;
    std::string name;
    bool outcome;
    std::string text;
  } cases[] = {
      {kApp, "Text", true, "text"},
      {kApp, "Missing", true, ""},
      {"C:\\app.ini\\One", "a", true, "1"},
      {"C:\\app.ini\\One", "", false, ""},
      {"HKEU", "", false, ""},
      {"C:\\plain.txt", "a", false, ""},
  };
  for (const Case& c : cases) {
    RetrieveValueCommand command(&executor_, c.path, c.name, false);
    EXPECT_EQ(command.Execute(), c.outcome) << c.path << " " << c.name;
    EXPECT_EQ(command.GetResult(), c.text) << c.path << " " << c.name;
    // The message follows the outcome: one string for success, another for failure, both filled
    // with the path and the name.
    EXPECT_EQ(command.GetMessage(), FormatString(LoadEngineString(c.outcome ? 9536 : 9807).c_str(),
                                                 c.path.c_str(), c.name.c_str()));
  }
  // The captured data on the source is still being made.
  RetrieveValueCommand from_catalog(&executor_, kApp, "Text", true);
  EXPECT_FALSE(from_catalog.Execute());
  // The live value is "text", so an empty result shows that the command did not fall back to the
  // registry.
  EXPECT_EQ(from_catalog.GetResult(), "");
}

TEST_F(QueryCommandTest, LanguageIsTheUsersLocale) {
  LanguageCommand english;
  EXPECT_TRUE(english.Execute());
  EXPECT_EQ(english.GetResult(), "ENU");
  // Locale holds a hexadecimal language identifier, and 0407 is German as used in Germany, whose
  // three-letter Windows name is DEU.
  SetString("HKCU\\Control Panel\\International", "Locale", "00000407");
  // A new command sees the changed setting, so the language is read when asked and not kept from
  // the first answer.
  LanguageCommand german;
  EXPECT_TRUE(german.Execute());
  EXPECT_EQ(german.GetResult(), "DEU");
}

}  // namespace
