// The handler bases of the tree requests: reading a tree (a migratable executor that is not
// serving) and changing one (any executor that is not migrating), both with the status reset
// before and finished after. The settings-tree handlers answer a Get from the executor's tree of
// their kind and merge a Set's selection into it.
#ifndef ENGINE_REQUEST_TREE_TREE_REQUEST_PROCESSES_H_
#define ENGINE_REQUEST_TREE_TREE_REQUEST_PROCESSES_H_

#include <cstdint>
#include <memory>

#include "engine/dispatch/check_policies.h"
#include "engine/dispatch/executor_state_process.h"
#include "engine/dispatch/status_policies.h"

class ExecutorThread;
class IconFormatParameterInfo;
class SettingsTreeParameterInfo;

class HandleGetTreeProcess : public ExecutorStateProcess<MigratableNotServerPolicy,
                                                         ResetStatusPolicy,
                                                         SettingFinishedPolicy> {
 public:
  using ExecutorStateProcess::ExecutorStateProcess;
};

class HandleSetTreeProcess : public ExecutorStateProcess<ValidAndNotMigratingPolicy,
                                                         ResetStatusPolicy,
                                                         SettingFinishedPolicy> {
 public:
  using ExecutorStateProcess::ExecutorStateProcess;
};

// Tree requests run on the engine's process runner.
inline constexpr int kTreeRequestMode = 4;

// When the request asked for icons: they come from the executor's file image list for items of
// `icon_kind`, every icon sent again.
void UseFileIcons(ExecutorThread& executor, IconFormatParameterInfo& icons, std::int32_t icon_kind);

class HandleGetSettingsTreeProcess : public HandleGetTreeProcess {
 public:
  // A prototype.
  HandleGetSettingsTreeProcess();
  HandleGetSettingsTreeProcess(const ProcessPackagePtr& package, std::int32_t kind);
  ~HandleGetSettingsTreeProcess() override;

  // Reads the parameters (fault 87 when they cannot be read), then checks the executor.
  bool Initialize() override;
  // Gets the tree of the kind (detected on its first use), brings its document-extension items
  // in line with the file filters and answers the items below ParentPath.
  bool Execute() override;

 private:
  std::unique_ptr<SettingsTreeParameterInfo> parameters_;
  std::int32_t kind_ = 0;
};

class HandleSetSettingsTreeProcess : public HandleSetTreeProcess {
 public:
  HandleSetSettingsTreeProcess();
  HandleSetSettingsTreeProcess(const ProcessPackagePtr& package, std::int32_t kind);
  ~HandleSetSettingsTreeProcess() override;

  bool Initialize() override;
  // The tree of the kind takes the request's selection in place of its own: every enabled item
  // is unselected, then the request's selected items are selected with their subtrees; the
  // document filters follow. Answers an empty response.
  bool Execute() override;

 private:
  std::unique_ptr<SettingsTreeParameterInfo> parameters_;
  std::int32_t kind_ = 0;
};

#endif  // ENGINE_REQUEST_TREE_TREE_REQUEST_PROCESSES_H_
