// Copies the files an INF install section names ("CopyFiles") through a setup file queue, from
// a source root that defaults to the Windows setup source path.
#ifndef EXTENSIONS_PRINTER_INF_INSTALL_FILES_FROM_INF_SECTION_H_
#define EXTENSIONS_PRINTER_INF_INSTALL_FILES_FROM_INF_SECTION_H_

#include <string>
#include <utility>
#include <vector>

#include "extensions/printer/inf/inf_section.h"
#include "platform/win/types.h"

class InstallFilesFromINFSection {
 public:
  explicit InstallFilesFromINFSection(const INFSection& section);
  ~InstallFilesFromINFSection();
  InstallFilesFromINFSection(const InstallFilesFromINFSection&) = delete;
  InstallFilesFromINFSection& operator=(const InstallFilesFromINFSection&) = delete;

  const std::string& source_root() const { return source_root_; }
  void set_source_root(std::string root) { source_root_ = std::move(root); }

  // Assigns a folder to a caller's directory id of the open INF.
  bool SetDirectoryId(win::DWORD id, const std::string& path);

  // Queues and copies the section's files. With prompts suppressed nothing is asked: a missing
  // source is answered with abort and retry in turn, errors with abort.
  bool Install(bool suppress_prompts, win::UINT copy_flags);

  // Windows paths of the files the installs so far have copied.
  const std::vector<std::string>& copied_files() const { return copied_files_; }

 private:
  void CloseQueue();

  std::string source_root_;
  INFSection section_;
  void* queue_ = nullptr;
  void* callback_context_ = nullptr;
  std::vector<std::string> copied_files_;
};

#endif  // EXTENSIONS_PRINTER_INF_INSTALL_FILES_FROM_INF_SECTION_H_
