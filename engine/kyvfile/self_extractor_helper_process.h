// Completes a self-extracting KYV file: the programs and files of the KYV ini file, the compiled
// scripts of the selected System and Application settings, and the template and XML file the
// destination applies with.
#ifndef ENGINE_KYVFILE_SELF_EXTRACTOR_HELPER_PROCESS_H_
#define ENGINE_KYVFILE_SELF_EXTRACTOR_HELPER_PROCESS_H_

#include <functional>
#include <string>
#include <vector>

#include "engine/kyvfile/self_extractor_adding_generic_files_process.h"

class SelfExtractorHelperProcess : public SelfExtractorAddingGenericFilesProcess {
 public:
  // The compiled script paths of the items of the current System and then Application settings
  // trees that are not unselected, depth first.
  using CompiledScriptSource = std::function<std::vector<std::string>()>;
  // Installed by whoever keeps the current settings trees; none ships no scripts.
  static void SetCompiledScriptSource(CompiledScriptSource source);

  // `file` already holds a table of contents ending at `toc_offset`; non-empty `parameters`
  // are those of the main program.
  SelfExtractorHelperProcess(TalvoraFile* file,
                             const StatusPtr& status,
                             std::uint64_t toc_offset,
                             std::string parameters);

  bool Initialize() override;
  // After the run: where the newest table ends.
  std::uint64_t GetTocOffset() override { return toc_offset_; }

  // Each existing compiled script with one folder kept: a relative path in the install folder;
  // an absolute one where it is, else under the install folder by its last folder and name.
  void AddScriptFiles(const std::vector<std::string>& compiled_scripts, SelfExtractor& extractor);

 protected:
  void AdjustMainParameters(std::string& parameters) override;
  std::string GetIniPath() override;
  void AddExtraFiles(SelfExtractor& extractor) override;
  TalvoraFile* OpenTargetFile() override { return file_; }
  void FinishTargetFile(std::uint64_t end_offset) override { toc_offset_ = end_offset; }

 private:
  TalvoraFile* file_;
  std::uint64_t toc_offset_;
  std::string parameters_;
};

#endif  // ENGINE_KYVFILE_SELF_EXTRACTOR_HELPER_PROCESS_H_
