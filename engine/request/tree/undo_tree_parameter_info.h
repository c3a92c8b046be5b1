// The parameters of "GetUndoTree": the tree parameters and the undo file whose recorded options
// are listed. Reading opens the file in a recorder of its own, served by a private executor;
// writing lists the options below ParentPath.
#ifndef ENGINE_REQUEST_TREE_UNDO_TREE_PARAMETER_INFO_H_
#define ENGINE_REQUEST_TREE_UNDO_TREE_PARAMETER_INFO_H_

#include <memory>
#include <string>

#include "engine/request/tree_parameter_info.h"

class LoadedUndoFile;
class UndoRecorder;
struct UndoOptionNode;

class UndoTreeParameterInfo : public TreeParameterInfo {
 public:
  UndoTreeParameterInfo();
  UndoTreeParameterInfo(const UndoTreeParameterInfo&) = delete;
  UndoTreeParameterInfo& operator=(const UndoTreeParameterInfo&) = delete;
  ~UndoTreeParameterInfo() override;

  // Reading: the tree parameters, then the optional "UndoLogPath" (the option "Last undo Log"
  // when it is missing or empty); a named file is then loaded. Writing: "ParentPath", then the
  // node's own option (ParentDataOnly) or its child options as "UndoCommand" elements; nothing
  // more for a path that names no option.
  void Serialize(XMLArchive& archive) override;

  const std::string& GetUndoLogPath() const { return undo_log_path_; }
  UndoRecorder* GetRecorder() const;

 private:
  // The recorder's root for an empty ParentPath, else the option at that path; null when there
  // is none.
  UndoOptionNode* FindNode() const;

  std::string undo_log_path_;
  std::unique_ptr<LoadedUndoFile> file_;
};

#endif  // ENGINE_REQUEST_TREE_UNDO_TREE_PARAMETER_INFO_H_
