/*
 * Pairs an undo recorder with an executor made just for it and loads the undo options at
 * construction, so the recorder is ready once the object exists.
 */
#include "engine/request/tree/loaded_undo_file.h"

#include "engine/executor/executor_thread.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/storage/undo_recorder.h"

namespace {

// The private executor's number: it belongs to no migration.
constexpr std::int32_t kPrivateExecutorNumber = -1;

}  // namespace

LoadedUndoFile::LoadedUndoFile(const std::string& path)
    : executor_(std::make_unique<ExecutorThread>(kPrivateExecutorNumber)),
      recorder_(std::make_unique<UndoRecorder>(path)) {
  recorder_->SetExecutor(executor_.get());
  recorder_->LoadTree();
}

LoadedUndoFile::~LoadedUndoFile() {
  // Reverse member order would destroy the recorder first anyway; the explicit reset keeps this
  // true if the members are reordered.
  recorder_.reset();
}

std::string UndoPathOrLast(const std::string& path) {
  if (!path.empty())
    return path;
  OptionsManager* options = OptionsManager::GetInstance();
  return options ? options->GetStringOption(option_names::kLastUndoLog) : std::string();
}
