// Shows the files a filter search finds in a status: each found file's path becomes the
// status text. It neither collects the files nor stops the search.
#ifndef ENGINE_EXECUTOR_EXECUTOR_THREAD_SEARCH_CALL_BACK_H_
#define ENGINE_EXECUTOR_EXECUTOR_THREAD_SEARCH_CALL_BACK_H_

#include <string>

#include "engine/files/file_tree_filter_search_call_back.h"
#include "shared/process/status.h"

class ExecutorThreadSearchCallBack : public FileTreeFilterSearchCallBack {
 public:
  explicit ExecutorThreadSearchCallBack(const StatusPtr& status) : status_(status) {}

  void OnFileFound(const std::string& folder, const FileKYV& record) override;

 private:
  StatusPtr status_;
};

#endif  // ENGINE_EXECUTOR_EXECUTOR_THREAD_SEARCH_CALL_BACK_H_
