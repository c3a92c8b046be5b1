// Adds the files a self-extractor ini file names to a self-extracting file that already has a
// table of contents, and writes a new table behind them. The ini file's [Main] section names the
// program the shell runs ("Launch", "Parameters") and files or folders to ship; every other
// section counts only when the yes/no option of its name is yes, and adds one more program with
// its files. A section without "Launch" adds nothing. Subclasses say which file, which ini file
// and what else goes in.
#ifndef ENGINE_KYVFILE_SELF_EXTRACTOR_ADDING_GENERIC_FILES_PROCESS_H_
#define ENGINE_KYVFILE_SELF_EXTRACTOR_ADDING_GENERIC_FILES_PROCESS_H_

#include <cstdint>
#include <string>

#include "engine/kyvfile/self_extractor.h"
#include "shared/process/exec_status_process.h"

class TalvoraFile;

// The ini files of self-extracting KYV files and of self-extracting undo files, from their
// options, relative to the install folder.
std::string GetSelfExtractorIniPath();
std::string GetSelfExtractorUndoIniPath();

class SelfExtractorAddingGenericFilesProcess : public ExecStatusProcess {
 public:
  static constexpr win::UINT kPreparingString = 9557;
  static constexpr win::UINT kAddingFilesString = 9558;
  static constexpr win::UINT kStoringExceptionString = 9559;
  static constexpr win::UINT kGeneralErrorsString = 9606;

  explicit SelfExtractorAddingGenericFilesProcess(const StatusPtr& status);

  bool Initialize() override;
  // True when the status was not cancelled; the status ends finished either way.
  bool Execute() override;
  void Finish() override;
  // Initialize, Execute and Finish on the calling thread; the result of Execute.
  bool Run();

  const SelfExtractor& GetExtractor() const { return extractor_; }

 protected:
  // Completes the parameters of the [Main] program; `parameters` holds those of the ini file.
  virtual void AdjustMainParameters(std::string& parameters) = 0;
  virtual std::string GetIniPath() = 0;
  virtual void AddExtraFiles(SelfExtractor& extractor);
  // The file to add to, or null.
  virtual TalvoraFile* OpenTargetFile() = 0;
  // Where the new table ends, or the old one when no new table was written.
  virtual void FinishTargetFile(std::uint64_t end_offset) = 0;
  virtual std::uint64_t GetTocOffset() = 0;

  // A file, or every entry of a folder with one more folder kept; false when nothing is at the
  // path or the status was cancelled. A file too long to ship is written to the logs.
  bool AddFileOrFolder(const std::string& path, std::int32_t folders_kept);
  bool IsCancelled() const { return GetStatus()->IsCancelled(); }

  std::string target_name_;

 private:
  // The programs and files of the ini file's sections; false when cancelled.
  bool AddIniSections();
  void Abort();

  SelfExtractor extractor_;
};

#endif  // ENGINE_KYVFILE_SELF_EXTRACTOR_ADDING_GENERIC_FILES_PROCESS_H_
