// A sample machine with the shortcut map, status and shell servers registered, and the fields
// of mappings as the engine's wrappers read and make them.
#ifndef ENGINE_SETTINGS_TESTS_SHORTCUT_MAP_TEST_SUPPORT_H_
#define ENGINE_SETTINGS_TESTS_SHORTCUT_MAP_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/settings/shortcut_map.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "servers/testing/server_machine_test.h"
#include "shared/errors/typed_safe_array.h"
#include "shared/files/shortcut_file.h"
#include "shared/paths/file_path.h"

namespace shortcut_client_testing {

// Gives the shortcut map tests plain values to compare in place of the engine's wrappers, and a
// machine to run them on. Sample values become live mappings and maps on the way in, and are read
// back field by field on the way out, so a test can compare whole lists with one equality check. A
// field added here has to be both set and read by the conversion helpers, or it drops out of the
// comparisons. The fixture registers the servers before a test body runs; the sample programs and
// shortcuts are made only when a test asks for them.
struct Fields {
  int origin = 0;
  std::string executable;
  std::string menu_folder;
  std::string shortcut;
  std::string generic;
  std::string msi_target;
  std::vector<std::string> scripts;

  // Compares the scripts in order as well, so the same scripts entered in another order make two
  // values differ.
  bool operator==(const Fields&) const = default;
  // GoogleTest finds this by argument lookup and prints the fields when a comparison fails. Each
  // script ends in a semicolon, so an empty one still shows: A, empty, B prints as [A;;B;].
  friend void PrintTo(const Fields& f, std::ostream* out) {
    *out << "{" << f.origin << ", " << f.executable << ", " << f.menu_folder << ", " << f.shortcut
         << ", " << f.generic << ", " << f.msi_target << ", [";
    for (const std::string& script : f.scripts)
      *out << script << ";";
    *out << "]}";
  }
};

// Sample mappings: with two scripts, with an installer target, a plain one.
inline const Fields kEditor = {
    3,
    "C:\\Program Files\\Editor\\EDITOR.EXE",
    "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Editor",
    "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Editor\\Editor.lnk",
    "Start Menu\\Programs\\Editor\\Editor",
    "",
    {"C:\\Scripts\\editor.script", "C:\\Scripts\\editor2.script"}};
inline const Fields kViewer = {1,
                               "C:\\Tools\\viewer.exe",
                               "",
                               "C:\\Desktop\\Viewer.lnk",
                               "Desktop\\Viewer",
                               "C:\\Installer\\viewer.exe",
                               {}};
// Shares its executable with kCalcPath but not its shortcut, so it never equals the mapping made
// from the sample desktop link.
inline const Fields kCalc = {4, "C:\\Tools\\calc.exe", "", "C:\\Startup\\Calc.lnk", "", "", {}};

inline ShortcutMapping MakeMapping(const Fields& fields) {
  ShortcutMapping mapping(true);
  mapping.SetOrigin(fields.origin);
  mapping.SetExecutablePath(FilePath(fields.executable));
  mapping.SetMenuFolderPath(FilePath(fields.menu_folder));
  mapping.SetShortcutPath(FilePath(fields.shortcut));
  mapping.SetGenericShortcutPath(fields.generic);
  mapping.SetMSITargetPath(fields.msi_target);
  for (const std::string& script : fields.scripts)
    mapping.EnterScriptPath(FilePath(script));
  return mapping;
}

inline Fields ReadFields(const ShortcutMapping& mapping) {
  // The values are matched by position. Most are strings, so two swapped lines would still compile
  // and put paths in the wrong fields.
  Fields fields{mapping.GetOrigin(),
                mapping.GetExecutablePath().GetString(),
                mapping.GetMenuFolderPath().GetString(),
                mapping.GetShortcutPath().GetString(),
                mapping.GetGenericShortcutPath(),
                mapping.GetMSITargetPath(),
                {}};
  TSafeArray<win::BSTR> paths;
  // When no script paths are returned, the list stays empty, as in a sample without scripts.
  if (mapping.GetScriptPaths(paths)) {
    for (TSafeArray<win::BSTR>::ReadIterator it(paths); it.IsValid(); ++it)
      fields.scripts.push_back(win::BstrToAnsi(*it).value_or("?"));
  }
  return fields;
}

// Keeps order and duplicates, so the same fields given three times make three mappings. No child
// map is made here.
inline ShortcutMapPtr MakeMap(const std::vector<Fields>& mappings) {
  ShortcutMapPtr map(new ShortcutMap(true));
  for (const Fields& fields : mappings)
    map->Enter(MakeMapping(fields));
  return map;
}

// Every mapping the map's iterator walks, in order.
inline std::vector<Fields> ReadAll(const ShortcutMapPtr& map, bool include_children) {
  std::vector<Fields> all;
  // With children included, the map's own mappings come first and the child's after them; the
  // expected lists rely on this order.
  for (ShortcutMap::Iterator it = map->GetIterator(include_children); it.IsValid(); ++it)
    all.push_back(ReadFields(it.GetMapping()));
  return all;
}

class ShortcutMapMachineTest : public server_testing::ServerMachineTest {
 protected:
  static constexpr char kCommonMenu[] = "C:\\Documents and Settings\\All Users\\Start Menu";
  static constexpr char kUserDesktop[] = "C:\\Documents and Settings\\User\\Desktop";
  static constexpr char kEditorPath[] = "C:\\Program Files\\Editor\\EDITOR.EXE";
  static constexpr char kCalcPath[] = "C:\\Tools\\calc.exe";

  ShortcutMapMachineTest() : ServerMachineTest("shortcut_client_", "KYVShortcutMap.dll") {}
  void SetUp() override {
    // The base prepares the machine, so it has to run before the other two servers are registered
    // on it.
    ServerMachineTest::SetUp();
    RegisterServer("TalvoraStatusImpl.dll");
    RegisterServer("VrnlShell.dll");
  }

  // An editor in the all-users Start Menu, a calculator on the user's desktop.
  static void MakeSampleShortcuts() {
    for (const char* program : {kEditorPath, kCalcPath}) {
      // CreateFile does not make missing folders, so the program's folder has to exist first.
      FilePath(program).GetParent().CreateDirectory();
      win::HANDLE file = win::CreateFile(program, win::GENERIC_WRITE, 0, nullptr,
                                         win::CREATE_ALWAYS, win::FILE_ATTRIBUTE_NORMAL, nullptr);
      // CreateFile reports failure with this value, not with null. A failed ASSERT leaves only
      // this helper; the calling test goes on.
      ASSERT_NE(file, win::INVALID_HANDLE_VALUE);
      // The file was opened without sharing, so it must be closed before anything else can open
      // it. It stays empty; only its path matters here.
      win::CloseHandle(file);
    }
    MakeShortcut(std::string(kCommonMenu) + "\\Programs\\Editor\\Editor.lnk", kEditorPath);
    MakeShortcut(std::string(kUserDesktop) + "\\Calc.lnk", kCalcPath);
  }

  static void MakeShortcut(const std::string& path, const std::string& target) {
    FilePath(path).GetParent().CreateDirectory();
    ShortcutFile shortcut(FilePath(path), false);
    // The target is set on the opened shortcut and then saved; a failure at one step skips those
    // after it.
    ASSERT_TRUE(shortcut.Open());
    ASSERT_TRUE(shortcut.SetTargetPath(target));
    ASSERT_TRUE(shortcut.Save());
  }
};

}  // namespace shortcut_client_testing

#endif  // ENGINE_SETTINGS_TESTS_SHORTCUT_MAP_TEST_SUPPORT_H_
