/*
 * Settles which undo file a request means, opens it, and hands the selections that follow to that
 * file's recorder. The order matters: the path must be final before the file is opened, and the
 * file open before the tree is read into its recorder.
 */
#include "engine/request/validation/undo_parameter_info.h"

#include "engine/dispatch/request_names.h"
#include "engine/request/tree/loaded_undo_file.h"
#include "engine/storage/undo_recorder.h"

namespace {

constexpr char kUndoCommandElement[] = "UndoCommand";
// The undo tree's selections are read at every depth.
constexpr bool kRecurse = true;

}  // namespace

UndoParameterInfo::UndoParameterInfo() : ParameterInfo(0) {}

UndoParameterInfo::~UndoParameterInfo() = default;

void UndoParameterInfo::Serialize(XMLArchive& archive) {
  if (archive.IsStoring()) {
    archive << XMLArchive::Tag(request_names::kPath) << path_;
    return;
  }
  if (!IsAbsent(archive, request_names::kPath))
    archive >> XMLArchive::Tag(request_names::kPath) >> path_;
  path_ = UndoPathOrLast(path_);
  if (!file_ && !path_.empty())
    file_ = std::make_unique<LoadedUndoFile>(path_);
  // Anything but an "UndoCommand" next means undo everything, and this is noted even when no file
  // was opened.
  if (archive.CurrentName() != kUndoCommandElement)
    undo_all_ = true;
  else if (file_)
    file_->GetRecorder().SerializeTreeXML(archive, nullptr, kRecurse);
}

UndoRecorder* UndoParameterInfo::GetRecorder() const {
  return file_ ? &file_->GetRecorder() : nullptr;
}
