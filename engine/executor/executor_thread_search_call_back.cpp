/*
 * Joins folder and record name into one path, which replaces the status text at every found file.
 */
#include "engine/executor/executor_thread_search_call_back.h"

#include "engine/storage/file_kyv.h"
#include "shared/paths/file_path.h"

void ExecutorThreadSearchCallBack::OnFileFound(const std::string& folder, const FileKYV& record) {
  FilePath path{Path(folder)};
  path.Append(record.GetName());
  status_->SetStatusText(path.GetString());
}
