/*
 * Gathers script paths from the settings tree in walk order. A path that several items share is
 * listed once for each of them.
 */
#include "engine/settings/compiled_script_list.h"

#include "engine/settings/settings_tree.h"

std::vector<std::string> CollectCompiledScripts(SettingsTree& tree) {
  std::vector<std::string> scripts;
  SettingsTree::Walker walker(&tree.GetRoot());
  // The extra step at the start moves past the root.
  for (walker.Advance(); !walker.AtEnd(); walker.Advance()) {
    const SettingsObject& item = walker.Get()->item;
    if (item.GetState() != SettingsObject::Unselected && !item.GetCompiledScriptPath().empty())
      scripts.push_back(item.GetCompiledScriptPath());
  }
  return scripts;
}
