// A self-extracting file written as the engine writes the plain form (shell, header, KYV data,
// shipped files and the table, positions counted from the header), with contents a test chooses.
#ifndef ENGINE_KYVFILE_TESTS_TEST_SELF_EXTRACTING_FILE_H_
#define ENGINE_KYVFILE_TESTS_TEST_SELF_EXTRACTING_FILE_H_

#include <string>
#include <utility>
#include <vector>

#include "engine/kyvfile/quor_self_extracting_file.h"

namespace kyvfile_testing {

class TestSelfExtractingFile : public QuorSelfExtractingFile {
 public:
  explicit TestSelfExtractingFile(std::string shell_path)
      : QuorSelfExtractingFile(true, false, std::move(shell_path)) {}

  // After the KYV data: each file (Windows path, folders kept) marked for extraction, the run
  // list, the flags and the table. False when a file was refused or the table not written.
  bool Finish(const std::vector<std::pair<std::string, int>>& files,
              std::vector<std::string> programs,
              std::vector<std::string> parameters,
              bool automatic_cleanup,
              bool leave_last_running) {
    SetPayloadEntry();
    SelfExtractor& extractor = GetSelfExtractor();
    for (const auto& [path, folders_kept] : files) {
      if (!extractor.AddFile(path, folders_kept, 1))
        return false;
    }
    extractor.SetPrograms(std::move(programs), std::move(parameters));
    extractor.SetAutomaticCleanup(automatic_cleanup);
    extractor.SetLeaveLastRunning(leave_last_running);
    if (extractor.AppendFilesAndWriteToc(*this) != SelfExtractor::kDone)
      return false;
    SetTocOffset(extractor.GetTocEndOffset());
    return true;
  }
};

}  // namespace kyvfile_testing

#endif  // ENGINE_KYVFILE_TESTS_TEST_SELF_EXTRACTING_FILE_H_
