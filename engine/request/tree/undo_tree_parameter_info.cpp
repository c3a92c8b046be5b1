/*
 * Loading and storing are two passes over one object. Loading takes the tree parameters and opens
 * the undo file they name, and the object keeps that file. Storing then lists from its recorder,
 * so without a file loaded before it writes what the base class writes and no options.
 */
#include "engine/request/tree/undo_tree_parameter_info.h"

#include "engine/request/tree/loaded_undo_file.h"
#include "engine/settings/option_command.h"
#include "engine/storage/undo_recorder.h"
#include "shared/xml/xml_archive.h"

namespace {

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
    // The path in use replaces the one read, so GetUndoLogPath() names the file that is loaded
    // below.
    undo_log_path_ = UndoPathOrLast(undo_log_path_);
    // Without a file there is nothing to list; a file that cannot be read lists what the
    // recorder could take from it.
    if (!file_ && !undo_log_path_.empty())
      file_ = std::make_unique<LoadedUndoFile>(undo_log_path_);
    return;
  }
  UndoRecorder* recorder = GetRecorder();
  // FindNode() uses the recorder unchecked, so it is called only when there is one.
  UndoOptionNode* node = recorder ? FindNode() : nullptr;
  if (!node)
    return;
  if (IsParentDataOnly())
    recorder->SerializeTreeXML(archive, *node->option);
  else
    recorder->SerializeTreeXML(archive, node, IsRecursive());
}

UndoRecorder* UndoTreeParameterInfo::GetRecorder() const {
  return file_ ? &file_->GetRecorder() : nullptr;
}

UndoOptionNode* UndoTreeParameterInfo::FindNode() const {
  UndoOptionNode* root = GetRecorder()->GetRoot();
  if (!root || GetParentPath().empty())
    return root;
  return GetRecorder()->FindOption(GetParentPath(), root);
}
