// The compiled scripts a self-extracting file ships for a settings tree: those of every item below
// the root that is not unselected, depth first, children whatever their parent's state.
#ifndef ENGINE_SETTINGS_COMPILED_SCRIPT_LIST_H_
#define ENGINE_SETTINGS_COMPILED_SCRIPT_LIST_H_

#include <string>
#include <vector>

class SettingsTree;

// Items without a compiled script path give nothing.
std::vector<std::string> CollectCompiledScripts(SettingsTree& tree);

#endif  // ENGINE_SETTINGS_COMPILED_SCRIPT_LIST_H_
