// Reads the installation's exclusion lists into the executor's catalogs before a store, an apply
// or a template load: the files named by the options "Exclusion list path", "Registry Exclusion
// list path" and "Non Register exclusion list", once per executor.
#ifndef ENGINE_FILES_DO_EXCLUSION_LIST_PROCESS_H_
#define ENGINE_FILES_DO_EXCLUSION_LIST_PROCESS_H_

#include <string>

#include "shared/process/exec_status_process.h"

class ExecutorThread;
class FilePath;

class DoExclusionListProcess : public ExecStatusProcess {
 public:
  DoExclusionListProcess(ExecutorThread& executor, const StatusPtr& status);

  bool Initialize() override;
  // Reads the lists unless the executor has read them; an option that names no file, or a file
  // that cannot be read, is skipped. True unless the status is cancelled.
  bool Execute() override;
  void Finish() override;

  // The option's file; a bare file name lies in the install folder. False when the option is
  // empty.
  static bool GetListPath(const std::string& option, FilePath& path);

 private:
  ExecutorThread& executor_;
};

#endif  // ENGINE_FILES_DO_EXCLUSION_LIST_PROCESS_H_
