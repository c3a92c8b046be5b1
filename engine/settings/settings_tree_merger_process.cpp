/*
 * GetTree is called for its effect: obtaining the tree builds it and lays the template over it, so
 * the returned pointer is dropped.
 */
#include "engine/settings/settings_tree_merger_process.h"

#include "engine/executor/executor_thread.h"
#include "engine/settings/settings_tree_manager.h"

void SettingsTreeMergerProcess::Merge() {
  SettingsTreeManager& manager = executor_.GetSettingsTreeManager();
  for (std::int32_t kind = 0; kind < SettingsTreeManager::kKindCount; ++kind) {
    SettingsTreePtr from_template = manager.GetTemplateTree(kind);
    if (from_template->IsBuilt() && !from_template->GetRoot().children.empty())
      manager.GetTree(kind, status_);
  }
}
