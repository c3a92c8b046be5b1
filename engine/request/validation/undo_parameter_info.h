// The parameters of "Undo": the undo file (the one written last when none is named), opened for
// undoing when read, and what to undo: every recorded option when the request names none, else
// the options it sends back selected in the form of the undo tree.
#ifndef ENGINE_REQUEST_VALIDATION_UNDO_PARAMETER_INFO_H_
#define ENGINE_REQUEST_VALIDATION_UNDO_PARAMETER_INFO_H_

#include <memory>
#include <string>

#include "engine/request/parameter_info.h"

class LoadedUndoFile;
class UndoRecorder;

class UndoParameterInfo : public ParameterInfo {
 public:
  UndoParameterInfo();
  UndoParameterInfo(const UndoParameterInfo&) = delete;
  UndoParameterInfo& operator=(const UndoParameterInfo&) = delete;
  // Closes the undo file.
  ~UndoParameterInfo() override;

  // Reading: "Path" when it comes next, then the "UndoCommand" elements, if any. Writing: "Path".
  void Serialize(XMLArchive& archive) override;

  const std::string& GetPath() const { return path_; }
  void SetPath(const std::string& path) { path_ = path; }
  bool IsUndoAll() const { return undo_all_; }
  // Null until the parameters were read with a file to read.
  UndoRecorder* GetRecorder() const;

 private:
  std::string path_;
  bool undo_all_ = false;
  std::unique_ptr<LoadedUndoFile> file_;
};

#endif  // ENGINE_REQUEST_VALIDATION_UNDO_PARAMETER_INFO_H_
