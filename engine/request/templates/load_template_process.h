// LoadTemplateProcess: lays a template's selections over the executor's migration. Each object
// is read into a new object first and merged only when it was read whole; the current selection
// is cleared first (replace) for each object that was read.
#ifndef ENGINE_REQUEST_TEMPLATES_LOAD_TEMPLATE_PROCESS_H_
#define ENGINE_REQUEST_TEMPLATES_LOAD_TEMPLATE_PROCESS_H_

#include <string>

#include "engine/request/templates/template_process.h"

class TemplateFile;

class LoadTemplateProcess : public TemplateProcess {
 public:
  LoadTemplateProcess(ExecutorThread* executor, const std::string& path, const StatusPtr& status);

  // A missing file ends the status at once: error 2, cancelled and finished.
  bool Initialize() override;
  // A file that is no template, cannot be opened or fails while loading cancels the status with
  // its error, so that the request answers with a fault.
  bool Execute() override;

 private:
  // The installation's exclusion lists, read once per executor before anything is merged;
  // false when reading them was cancelled.
  bool ReadExclusionLists();
  void ReadOptions(TemplateFile& file);
  void MergePathMap(TemplateFile& file);
  void MergeAccountProfiles(TemplateFile& file);
  void MergeAccountProfileMap(TemplateFile& file);
  void MergeSettingsTrees(TemplateFile& file);
  void ReadApplicationOptions(TemplateFile& file);
  void MergeFileCatalog(TemplateFile& file);
  void MergeDocumentTypes(TemplateFile& file);
  void MergeFilters(TemplateFile& file);
  void ReadFileProperties(TemplateFile& file);
  void SyncDocumentItems();

  bool replace_ = false;
};

#endif  // ENGINE_REQUEST_TEMPLATES_LOAD_TEMPLATE_PROCESS_H_
