// ApplicationOptionMergerProcess: lays a template's application options over the
// guided-migration tree: each part of an application that an option names (its program, its
// settings, its documents) is selected with its whole subtree. Runs on the caller's thread.
#ifndef ENGINE_SETTINGS_APPLICATION_OPTION_MERGER_PROCESS_H_
#define ENGINE_SETTINGS_APPLICATION_OPTION_MERGER_PROCESS_H_

#include <cstdint>
#include <string>

#include "engine/settings/application_option_map.h"
#include "engine/settings/settings_tree.h"
#include "shared/process/exec_status_process.h"

class ApplicationOptionMergerProcess : public ExecStatusProcess {
 public:
  // `map` is not owned and must outlive the process.
  ApplicationOptionMergerProcess(const ShareableReferenceCounterPtr<SettingsTree>& tree,
                                 const ApplicationOptionMap& map);
  ~ApplicationOptionMergerProcess() override;

  bool Initialize() override { return ExecStatusProcess::Initialize(); }
  bool Execute() override;
  void Finish() override { ExecStatusProcess::Finish(); }

 private:
  // Selects the subtree of `node`'s child named `category` when the option of that child's
  // application path (or, lacking one, of its file name) has `bit`.
  void MergeCategory(SettingsTree::Node& node, const std::string& category, std::uint32_t bit);
  static void SelectSubtree(SettingsTree::Node& node);

  ShareableReferenceCounterPtr<SettingsTree> tree_;
  const ApplicationOptionMap& map_;
};

#endif  // ENGINE_SETTINGS_APPLICATION_OPTION_MERGER_PROCESS_H_
