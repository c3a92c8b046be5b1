/*
 * Checks which compiled scripts are collected from a settings tree, and in what order. Parents
 * come before their children in the table, since each item is inserted below a path that an
 * earlier row made.
 */
#include "engine/settings/compiled_script_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/settings/settings_tree.h"

namespace {

// Colors is taken although its parent Wallpaper is unselected, so an unselected item drops only
// itself. Partly selected and unavailable items count, and Fonts is left out for its empty path.
TEST(CompiledScriptListTest, ShipsEveryItemThatIsNotUnselectedDepthFirst) {
  SettingsTree tree("System", 0);
  struct Item {
    const char* name;
    const char* parent;
    SettingsObject::State state;
    const char* compiled;
  };
  const Item items[] = {
      {"Desktop", "", SettingsObject::Selected, "Compiled\\desktop.KYVSYM"},
      {"Wallpaper", "Desktop", SettingsObject::Unselected, "Compiled\\wallpaper.KYVSYM"},
      {"Colors", "Desktop\\Wallpaper", SettingsObject::Selected, "Compiled\\colors.KYVSYM"},
      {"Mail", "", SettingsObject::PartlySelected, "C:\\Scripts\\Compiled\\mail.KYVSYM"},
      {"Printers", "", SettingsObject::Unavailable, "Compiled\\printers.KYVSYM"},
      {"Fonts", "", SettingsObject::Selected, ""},
  };
  for (const Item& item : items) {
    SettingsTree::Node& node = tree.InsertAtPath(SettingsObject(item.name), item.parent);
    node.item.SetState(item.state);
    node.item.SetCompiledScriptPath(item.compiled);
  }
  // The root has a path too, but the expected list doesn't hold it.
  tree.GetRoot().item.SetCompiledScriptPath("Compiled\\root.KYVSYM");
  EXPECT_EQ(CollectCompiledScripts(tree),
            (std::vector<std::string>{"Compiled\\desktop.KYVSYM", "Compiled\\colors.KYVSYM",
                                      "C:\\Scripts\\Compiled\\mail.KYVSYM",
                                      "Compiled\\printers.KYVSYM"}));
}

}  // namespace
