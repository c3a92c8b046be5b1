// The search for the typical-migration template: each folder of a ';'-separated list in turn,
// then the default folder. An entry may hold one %VARIABLE%: a drive ("D:"), CDDRIVE (the first
// CD-ROM drive), CURRENT (the default folder) or a shell folder's name.
#ifndef WIZARD_CORE_TEMPLATE_SEARCH_PROCESS_H_
#define WIZARD_CORE_TEMPLATE_SEARCH_PROCESS_H_

#include <string>

class TemplateSearchProcess {
 public:
  TemplateSearchProcess(std::string file_name, std::string search_list, std::string default_folder)
      : file_name_(std::move(file_name)),
        search_list_(std::move(search_list)),
        default_folder_(std::move(default_folder)) {}
  TemplateSearchProcess(const TemplateSearchProcess&) = delete;
  TemplateSearchProcess& operator=(const TemplateSearchProcess&) = delete;
  virtual ~TemplateSearchProcess() = default;

  bool Search();
  // The full path of the template; empty until a search succeeded.
  const std::string& GetFoundPath() const { return found_path_; }

  // The entry with its variable replaced; empty when the variable has no value (the entry then
  // stands for the current directory).
  std::string ExpandVariable(const std::string& entry) const;

 private:
  // The entry becomes the template's full path in that folder; true when the file is there.
  bool TryFolder(std::string& entry) const;
  std::string ResolveVariable(const std::string& name) const;

  std::string file_name_;
  std::string search_list_;
  std::string default_folder_;
  std::string found_path_;
};

#endif  // WIZARD_CORE_TEMPLATE_SEARCH_PROCESS_H_
