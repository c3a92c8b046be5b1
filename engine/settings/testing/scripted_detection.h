// A detection that stands in for the detection scripts: for each tree kind, a list of script
// events that it raises, on its worker thread, as a script of the kind's folder would.
#ifndef ENGINE_SETTINGS_TESTING_SCRIPTED_DETECTION_H_
#define ENGINE_SETTINGS_TESTING_SCRIPTED_DETECTION_H_

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/settings/settings_tree_manager.h"

class ExecutorThread;

namespace settings_testing {

class ScriptedDetection {
 public:
  // One script event; it runs with the script state's tree kind set.
  using Event = std::function<void(ExecutorThread& executor)>;

  // Installs itself as the managers' detection; the destructor removes it.
  ScriptedDetection();
  ScriptedDetection(const ScriptedDetection&) = delete;
  ScriptedDetection& operator=(const ScriptedDetection&) = delete;
  ~ScriptedDetection();

  // Raises `event` from the script `script_path` when the tree of `kind` is detected.
  void Add(std::int32_t kind, const std::string& script_path, Event event);
  // How often the detection of `kind` ran, and the folder it was last given.
  int GetRuns(std::int32_t kind) const { return runs_[kind]; }
  const std::string& GetFolder(std::int32_t kind) const { return folders_[kind]; }

 private:
  struct Scripted {
    std::string script_path;
    Event event;
  };

  std::array<std::vector<Scripted>, SettingsTreeManager::kKindCount> events_;
  std::array<std::atomic<int>, SettingsTreeManager::kKindCount> runs_{};
  std::array<std::string, SettingsTreeManager::kKindCount> folders_;
};

}  // namespace settings_testing

#endif  // ENGINE_SETTINGS_TESTING_SCRIPTED_DETECTION_H_
