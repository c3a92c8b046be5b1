#include "engine/request/tree/undo_tree_parameter_info.h"

#include "engine/executor/executor_thread.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/settings/option_command.h"
#include "engine/storage/undo_recorder.h"
#include "shared/xml/xml_archive.h"

namespace {

// The private executor's number: it belongs to no migration.
constexpr std::int32_t kUndoTreeExecutorNumber = -1;
constexpr char kUndoLogPathElement[] = "UndoLogPath";

}  // namespace

UndoTreeParameterInfo::UndoTreeParameterInfo() = default;

UndoTreeParameterInfo::~UndoTreeParameterInfo() = default;

void UndoTreeParameterInfo::Serialize(XMLArchive& archive) {
  TreeParameterInfo::Serialize(archive);
  if (archive.IsLoading()) {
    XMLArchive::OptionalReader optional(archive);
    optional = kUndoLogPathElement;
    optional >> undo_log_path_;
    if (undo_log_path_.empty()) {
      if (OptionsManager* options = OptionsManager::GetInstance())
        undo_log_path_ = options->GetStringOption(option_names::kLastUndoLog);
    }
    if (!recorder_)
      Load();
    return;
  }
  UndoOptionNode* node = recorder_ ? FindNode() : nullptr;
  if (!node)
    return;
  if (IsParentDataOnly())
    recorder_->SerializeTreeXML(archive, *node->option);
  else
    recorder_->SerializeTreeXML(archive, node, IsRecursive());
}

void UndoTreeParameterInfo::Load() {
  // Without a file there is nothing to list; a file that cannot be read lists what the recorder
  // could take from it.
  if (undo_log_path_.empty())
    return;
  executor_ = std::make_unique<ExecutorThread>(kUndoTreeExecutorNumber);
  recorder_ = std::make_unique<UndoRecorder>(undo_log_path_);
  recorder_->SetExecutor(executor_.get());
  recorder_->LoadTree();
}

UndoOptionNode* UndoTreeParameterInfo::FindNode() const {
  UndoOptionNode* root = recorder_->GetRoot();
  if (!root || GetParentPath().empty())
    return root;
  return recorder_->FindOption(GetParentPath(), root);
}
