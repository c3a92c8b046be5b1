// Completes a self-extracting undo file: the programs and files of the undo ini file go in behind
// its table of contents, and the new table's offset into its header.
#ifndef ENGINE_KYVFILE_SELF_EXTRACTOR_ADDING_UNDO_FILES_PROCESS_H_
#define ENGINE_KYVFILE_SELF_EXTRACTOR_ADDING_UNDO_FILES_PROCESS_H_

#include <memory>
#include <string>

#include "engine/kyvfile/self_extractor_adding_generic_files_process.h"

class QuorSelfExtractingUndoFile;

class SelfExtractorAddingUndoFilesProcess : public SelfExtractorAddingGenericFilesProcess {
 public:
  SelfExtractorAddingUndoFilesProcess(const StatusPtr& status, std::string undo_file);
  ~SelfExtractorAddingUndoFilesProcess() override;

 protected:
  void AdjustMainParameters(std::string& parameters) override;
  std::string GetIniPath() override;
  void AddExtraFiles(SelfExtractor& extractor) override;
  // The named file when its header at the payload offset is a valid undo header and it opens as
  // a self-extracting undo file.
  TalvoraFile* OpenTargetFile() override;
  // Writes the offset into the header and closes the file.
  void FinishTargetFile(std::uint64_t end_offset) override;
  std::uint64_t GetTocOffset() override { return toc_offset_; }

 private:
  std::unique_ptr<QuorSelfExtractingUndoFile> file_;
  std::uint64_t toc_offset_ = 0;
};

#endif  // ENGINE_KYVFILE_SELF_EXTRACTOR_ADDING_UNDO_FILES_PROCESS_H_
