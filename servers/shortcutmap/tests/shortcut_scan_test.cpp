// Filling maps from the special folders of a sample machine whose all-users and per-user Start
// Menus, Startup, desktop and Quick Launch folders hold shortcuts: to programs, to a batch file,
// to a missing program and to a program on a network drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/machine/drive_table.h"
#include "platform/machine/machine_setup.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/registry.h"
#include "servers/shortcutmap/tests/shortcut_map_test_support.h"
#include "servers/status/tests/status_test_support.h"
#include "shared/files/shortcut_file.h"
#include "shared/paths/file_path.h"

namespace shortcut_map_testing {
namespace {

using win::ComPtr;

const std::string kCommonMenu = "C:\\Documents and Settings\\All Users\\Start Menu";
const std::string kUserMenu = "C:\\Documents and Settings\\User\\Start Menu";
const std::string kCommonDesktop = "C:\\Documents and Settings\\All Users\\Desktop";
const std::string kUserDesktop = "C:\\Documents and Settings\\User\\Desktop";
const std::string kQuickLaunch =
    "C:\\Documents and Settings\\User\\Application Data\\Microsoft\\Internet Explorer\\Quick "
    "Launch";

const std::string kNotepad = "C:\\WINDOWS\\notepad.exe";
const std::string kEditor = "C:\\Program Files\\Sample Editor\\EDITOR.EXE";
const std::string kCalc = "C:\\Tools\\Calc\\calc.exe";
const std::string kViewer = "N:\\Apps\\Viewer.exe";

// What the scan of the all-users folders makes.
std::vector<MappingFields> CommonMappings() {
  return {
      {3, kNotepad, "", kCommonMenu + "\\Programs\\Accessories\\Notepad.lnk",
       "Start Menu\\Programs\\Accessories\\Notepad", ""},
      {3, kEditor, kCommonMenu + "\\Programs\\Sample Editor",
       kCommonMenu + "\\Programs\\Sample Editor\\Editor.lnk",
       "Start Menu\\Programs\\Sample Editor\\Editor", ""},
      {4, kEditor, kCommonMenu + "\\Programs\\Sample Editor",
       kCommonMenu + "\\Programs\\Startup\\Editor at start.lnk",
       "Start Menu\\Programs\\Startup\\Editor at start", ""},
      {1, kViewer, "", kCommonDesktop + "\\Viewer.lnk", "Desktop\\Viewer", ""},
  };
}

// What the scan of the user's own folders makes.
std::vector<MappingFields> UserMappings() {
  const std::string accessories = kUserMenu + "\\Programs\\Accessories";
  return {
      {3, kCalc, accessories, accessories + "\\Calculator.lnk",
       "Start Menu\\Programs\\Accessories\\Calculator", ""},
      {4, kCalc, accessories, kUserMenu + "\\Programs\\Startup\\Calculator.lnk",
       "Start Menu\\Programs\\Startup\\Calculator", ""},
      // The user's Start Menu has no group for the editor: the all-users one is found.
      {1, kEditor, kCommonMenu + "\\Programs\\Sample Editor", kUserDesktop + "\\Editor.lnk",
       "Desktop\\Editor", ""},
      {2, kCalc, accessories, kQuickLaunch + "\\Calculator.lnk", "Quick Launch\\Calculator", ""},
  };
}

std::vector<MappingFields> Sorted(std::vector<MappingFields> mappings) {
  std::sort(mappings.begin(), mappings.end(),
            [](const MappingFields& a, const MappingFields& b) { return a.shortcut < b.shortcut; });
  return mappings;
}

class ShortcutScanTest : public ShortcutMapServerTest {
 protected:
  void SetUp() override {
    ShortcutMapServerTest::SetUp();
    RegisterServer("VrnlShell.dll");
    RegisterServer("TalvoraStatusImpl.dll");
    // N: is a network drive.
    std::filesystem::create_directories(dir_ / "netshare");
    std::filesystem::create_directory_symlink("../netshare", dir_ / "dosdevices" / "n:");
    machine::DriveRecord network;
    network.letter = 'N';
    network.type = machine::DriveType::kRemote;
    machine::SetDriveRecord(dir_, network);

    for (const std::string& program : {kNotepad, kEditor, kCalc, kViewer})
      MakeFile(program);
    MakeFile("C:\\Tools\\run.bat");

    MakeShortcut(kCommonMenu + "\\Programs\\Accessories\\Notepad.lnk", kNotepad);
    MakeShortcut(kCommonMenu + "\\Programs\\Sample Editor\\Editor.lnk", kEditor);
    MakeShortcut(kCommonMenu + "\\Programs\\Run batch.lnk", "C:\\Tools\\run.bat");
    MakeShortcut(kCommonMenu + "\\Programs\\Startup\\Editor at start.lnk", kEditor);
    MakeShortcut(kCommonDesktop + "\\Old tool.lnk", "C:\\Tools\\missing.exe");
    MakeShortcut(kCommonDesktop + "\\Viewer.lnk", kViewer);
    MakeShortcut(kUserMenu + "\\Programs\\Accessories\\Calculator.lnk", kCalc);
    MakeShortcut(kUserMenu + "\\Programs\\Startup\\Calculator.lnk", kCalc);
    MakeShortcut(kUserDesktop + "\\Editor.lnk", kEditor);
    MakeShortcut(kUserDesktop + "\\notes.txt", "");
    MakeShortcut(kQuickLaunch + "\\Calculator.lnk", kCalc);
  }

  static void MakeFile(const std::string& path) {
    ASSERT_TRUE(FilePath(path).GetParent().CreateDirectory() ||
                win::GetFileAttributes(FilePath(path).GetParent().GetString().c_str()) !=
                    win::INVALID_FILE_ATTRIBUTES);
    win::HANDLE file = win::CreateFile(path.c_str(), win::GENERIC_WRITE, 0, nullptr,
                                       win::CREATE_ALWAYS, win::FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, win::INVALID_HANDLE_VALUE);
    win::CloseHandle(file);
  }

  static void MakeShortcut(const std::string& path, const std::string& target) {
    FilePath(path).GetParent().CreateDirectory();
    ShortcutFile shortcut(FilePath(path), false);
    ASSERT_TRUE(shortcut.Open());
    ASSERT_TRUE(shortcut.SetTargetPath(target));
    ASSERT_TRUE(shortcut.Save());
  }

  static ComPtr<IShortcutMap> ChildOf(IShortcutMap* map) {
    ComPtr<IShortcutMap> child;
    EXPECT_EQ(map->get_ChildMap(child.ReleaseAndGetAddressOf()), win::S_OK);
    return child;
  }

  static std::vector<MappingFields> UserDefaults(const std::string& user) {
    auto map = Create<IShortcutMap>(CLSID_ShortcutMap);
    EXPECT_EQ(map->InitializeSpecialFolderDefaults(nullptr, Bstr(user).Get()), win::S_OK);
    return Sorted(ReadMappings(map.Get(), true));
  }
};

TEST_F(ShortcutScanTest, DefaultsMapTheAllUsersShortcutsAndTheUsersInAChildMap) {
  auto status = Create<ITalvoraStatus>(CLSID_TalvoraStatus);
  auto map = Create<IShortcutMap>(CLSID_ShortcutMap);
  ASSERT_EQ(map->InitializeDefaults(status.Get()), win::S_OK);
  EXPECT_EQ(Sorted(ReadMappings(map.Get(), false)), Sorted(CommonMappings()));
  ASSERT_EQ(map->HasChildren(), win::S_OK);
  EXPECT_EQ(Sorted(ReadMappings(ChildOf(map.Get()).Get(), true)), Sorted(UserMappings()));
  win::LONG finished = 0;
  status->get_Finished(&finished);
  EXPECT_EQ(finished, 1);

  // Called again, the map gets its shortcuts a second time and a new child map.
  ComPtr<IShortcutMap> first_child = ChildOf(map.Get());
  ASSERT_EQ(map->InitializeDefaults(nullptr), win::S_OK);
  win::INT count = 0;
  map->NumMappings(0, &count);
  EXPECT_EQ(count, 8);
  EXPECT_NE(ChildOf(map.Get()).Get(), first_child.Get());
}

TEST_F(ShortcutScanTest, SearchesScriptsAndRemovalReachTheUsersChildMap) {
  auto map = Create<IShortcutMap>(CLSID_ShortcutMap);
  ASSERT_EQ(map->InitializeDefaults(nullptr), win::S_OK);
  ASSERT_EQ(map->AssociateScript(Bstr("C:\\Scripts\\Calc.xml").Get(), Bstr(kCalc).Get()),
            win::S_OK);

  // Every mapping of the calculator, all in the child map, holds the script.
  ComPtr<IShortcutMapIterator> iterator;
  ASSERT_EQ(map->GetIterator(1, iterator.ReleaseAndGetAddressOf()), win::S_OK);
  IShortcutMapIterator* position = iterator.Get();
  std::vector<int> origins;
  while (map->FindScriptPath(Bstr("c:\\scripts\\calc.xml").Get(), &position) == win::S_OK) {
    ComPtr<IShortcutMapping> mapping;
    ASSERT_EQ(iterator->GetElement(mapping.ReleaseAndGetAddressOf()), win::S_OK);
    origins.push_back(ReadMapping(mapping.Get()).origin);
    EXPECT_EQ(ReadMapping(mapping.Get()).executable, kCalc);
    ComPtr<IShortcutMap> holder;
    iterator->GetShortcutMap(holder.ReleaseAndGetAddressOf());
    EXPECT_EQ(holder.Get(), ChildOf(map.Get()).Get());
    iterator->Increment();
  }
  std::sort(origins.begin(), origins.end());
  EXPECT_EQ(origins, (std::vector<int>{2, 3, 4}));

  // The user's desktop shortcut to the editor is found from the parent and removed through it.
  ASSERT_EQ(map->GetIterator(1, iterator.ReleaseAndGetAddressOf()), win::S_OK);
  position = iterator.Get();
  ASSERT_EQ(map->FindShortcutPath(Bstr(kUserDesktop + "\\Editor.lnk").Get(), &position), win::S_OK);
  EXPECT_EQ(map->Remove(iterator.Get()), win::S_OK);
  win::INT count = 0;
  ChildOf(map.Get())->NumMappings(1, &count);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(map->GetIterator(1, iterator.ReleaseAndGetAddressOf()), win::S_OK);
  position = iterator.Get();
  EXPECT_EQ(map->FindShortcutPath(Bstr(kUserDesktop + "\\Editor.lnk").Get(), &position),
            win::S_FALSE);
}

TEST_F(ShortcutScanTest, OneUsersDefaultsAreNamedByTheirRegistryRoot) {
  const std::string sid = machine::UserSidOf(dir_);
  const struct {
    std::string user;
    std::vector<MappingFields> expected;
  } cases[] = {
      {"", UserMappings()},
      {"HKEY_CURRENT_USER", UserMappings()},
      {"HKEY_USERS\\" + sid, UserMappings()},
      {"HKEY_USERS\\S-1-5-21-1-2-3-4999", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    EXPECT_EQ(UserDefaults(c.user), Sorted(c.expected));
  }
}

// A user without folders of their own (their shell folders are the all-users ones) contributes
// only the Quick Launch shortcuts.
TEST_F(ShortcutScanTest, AUserSharingTheAllUsersFoldersAddsOnlyQuickLaunch) {
  const std::string startup = kCommonMenu + "\\Programs\\Startup";
  for (const char* key : {"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                          "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell "
                          "Folders"}) {
    win::HKEY folders = nullptr;
    ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_CURRENT_USER, key, 0, win::KEY_SET_VALUE, &folders),
              win::ERROR_SUCCESS);
    for (const auto& [name, value] :
         {std::pair{"Start Menu", kCommonMenu}, std::pair{"Startup", startup},
          std::pair{"Desktop", kCommonDesktop}}) {
      EXPECT_EQ(win::RegSetValueEx(folders, name, 0, win::REG_SZ,
                                   reinterpret_cast<const win::BYTE*>(value.c_str()),
                                   static_cast<win::DWORD>(value.size() + 1)),
                win::ERROR_SUCCESS);
    }
    win::RegCloseKey(folders);
  }
  EXPECT_EQ(UserDefaults(""),
            (std::vector<MappingFields>{{2, kCalc, "", kQuickLaunch + "\\Calculator.lnk",
                                         "Quick Launch\\Calculator", ""}}));
}

TEST_F(ShortcutScanTest, NetworkTargetsAreCheckedOnlyWhenAsked) {
  MakeShortcut(kUserDesktop + "\\Gone.lnk", "N:\\Apps\\Gone.exe");
  MakeShortcut(kUserDesktop + "\\Share tool.lnk", "\\\\FILESERVER\\apps\\tool.exe");
  const struct {
    win::LONG check;
    std::vector<std::string> network_programs;
  } cases[] = {
      {0, {"N:\\Apps\\Gone.exe", "\\\\FILESERVER\\apps\\tool.exe"}},
      {1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.check);
    auto map = Create<IShortcutMap>(CLSID_ShortcutMap);
    ASSERT_EQ(map->put_CheckNetworkPaths(c.check), win::S_OK);
    ASSERT_EQ(map->InitializeDefaults(nullptr), win::S_OK);
    std::vector<std::string> programs;
    for (const MappingFields& mapping : ReadMappings(ChildOf(map.Get()).Get(), false)) {
      if (mapping.shortcut.find("Gone") != std::string::npos ||
          mapping.shortcut.find("Share tool") != std::string::npos)
        programs.push_back(mapping.executable);
    }
    std::sort(programs.begin(), programs.end());
    EXPECT_EQ(programs, c.network_programs);
    // The reachable program on the network drive stays mapped either way.
    auto iterator = Create<IShortcutMapIterator>(CLSID_ShortcutMapIterator);
    iterator->Initialize(map.Get(), 1);
    IShortcutMapIterator* position = iterator.Get();
    EXPECT_EQ(map->FindExecutablePath(Bstr(kViewer).Get(), &position), win::S_OK);
  }
}

// Shortcuts are read without being opened for writing: a read-only shortcut and one another
// program holds open are mapped all the same.
TEST_F(ShortcutScanTest, ReadOnlyAndOpenShortcutsAreMapped) {
  const std::string read_only = kUserDesktop + "\\Editor.lnk";
  const std::string held = kUserMenu + "\\Programs\\Accessories\\Calculator.lnk";
  ASSERT_TRUE(win::SetFileAttributes(read_only.c_str(), win::FILE_ATTRIBUTE_READONLY));
  win::HANDLE holder =
      win::CreateFile(held.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                      win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(UserDefaults(""), Sorted(UserMappings()));
  win::CloseHandle(holder);
}

TEST_F(ShortcutScanTest, CancellingKeepsTheMappingsMadeAndMakesNoChildMap) {
  auto status = Create<ITalvoraStatus>(CLSID_TalvoraStatus);
  status_testing::AdvisedSink sink(status.Get());
  // Cancelled while the editor's Start Menu shortcut is being processed.
  sink->on_event = [&status](const status_testing::RecordedEvent&) {
    win::UniqueBstr text;
    status->get_StatusText(text.ReleaseAndGetAddressOf());
    if (win::BstrToAnsi(text.Get()).value_or("").find("Editor.lnk") != std::string::npos)
      status->put_Cancelled(1);
  };
  auto map = Create<IShortcutMap>(CLSID_ShortcutMap);
  EXPECT_EQ(map->InitializeDefaults(status.Get()), win::E_FAIL);
  sink.Unadvise();
  EXPECT_EQ(map->HasChildren(), win::S_FALSE);
  const std::vector<MappingFields> made = ReadMappings(map.Get(), true);
  EXPECT_NE(std::find(made.begin(), made.end(), CommonMappings()[1]), made.end());
  // Neither the Startup nor the desktop folder was reached.
  for (const MappingFields& mapping : made)
    EXPECT_EQ(mapping.origin, 3) << mapping.shortcut;
}

}  // namespace
}  // namespace shortcut_map_testing
