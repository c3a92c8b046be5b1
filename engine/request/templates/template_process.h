// TemplateProcess: what the processes that save and load a template share: the template's full
// path, the progress they show and how their status ends.
#ifndef ENGINE_REQUEST_TEMPLATES_TEMPLATE_PROCESS_H_
#define ENGINE_REQUEST_TEMPLATES_TEMPLATE_PROCESS_H_

#include <string>

#include "engine/request/worker_process.h"

class TemplateProcess : public WorkerProcess {
 public:
  const std::string& GetPath() const { return path_; }

 protected:
  // `path` becomes the template's full path: the default name for an empty one, the documents
  // folder for a relative one, ".qmt" when it has no extension, variables expanded.
  TemplateProcess(ExecutorThread* executor, const std::string& path, const StatusPtr& status);

  // Marks the process running and shows the text `label` with the template's path.
  void Begin(win::UINT label);
  // Cancels the status with `error`, so that the request answers with its fault.
  void Fail(win::DWORD error);
  // Succeeded when the status is neither cancelled nor in error; the status ends finished.
  bool End();

 private:
  std::string path_;
};

#endif  // ENGINE_REQUEST_TEMPLATES_TEMPLATE_PROCESS_H_
