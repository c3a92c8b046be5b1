// SaveTemplateProcess: writes the user's selections of the executor's migration into a template
// file: the settings trees that were built, the file catalog, the document types and filters,
// the account profiles of a multi-user migration, the client's path map and the engine's options.
#ifndef ENGINE_REQUEST_TEMPLATES_SAVE_TEMPLATE_PROCESS_H_
#define ENGINE_REQUEST_TEMPLATES_SAVE_TEMPLATE_PROCESS_H_

#include <string>

#include "engine/request/templates/template_process.h"

class TemplateFile;

class SaveTemplateProcess : public TemplateProcess {
 public:
  SaveTemplateProcess(ExecutorThread* executor, const std::string& path, const StatusPtr& status);

  // False with the status cancelled and holding the error when the file cannot be made or a
  // step fails; an object that cannot be written is left out.
  bool Execute() override;

 private:
  void WriteObjects(TemplateFile& file);
};

#endif  // ENGINE_REQUEST_TEMPLATES_SAVE_TEMPLATE_PROCESS_H_
