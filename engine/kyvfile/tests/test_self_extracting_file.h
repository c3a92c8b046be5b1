// Self-extracting files written as the engine writes them, with contents a test chooses: the
// plain form (shell, header, KYV data, shipped files and the table, positions counted from the
// header) and the segment form (the same behind the shell in a segment stream, spanning media).
#ifndef ENGINE_KYVFILE_TESTS_TEST_SELF_EXTRACTING_FILE_H_
#define ENGINE_KYVFILE_TESTS_TEST_SELF_EXTRACTING_FILE_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/kyvfile/quor_self_extracting_file.h"
#include "engine/kyvfile/sfx_media_control.h"

namespace kyvfile_testing {

// What a test ships: each file (Windows path, folders kept) marked for extraction, the run list
// and the flags.
struct SelfExtractingContents {
  std::vector<std::pair<std::string, int>> files;
  std::vector<std::string> programs;
  std::vector<std::string> parameters;
  bool automatic_cleanup = true;
  bool leave_last_running = false;
};

// Behind the KYV data already in `file` (`payload_length` bytes from the header): the contents
// and the table. False when a file was refused or the table not written.
inline bool AppendContents(SelfExtractor& extractor,
                           TalvoraFile& file,
                           std::uint64_t payload_length,
                           const SelfExtractingContents& contents) {
  extractor.SetEntries({SelfExtractor::MakePayloadEntry(payload_length)});
  for (const auto& [path, folders_kept] : contents.files) {
    if (!extractor.AddFile(path, folders_kept, 1))
      return false;
  }
  extractor.SetPrograms(contents.programs, contents.parameters);
  extractor.SetAutomaticCleanup(contents.automatic_cleanup);
  extractor.SetLeaveLastRunning(contents.leave_last_running);
  return extractor.AppendFilesAndWriteToc(file) == SelfExtractor::kDone;
}

class TestSelfExtractingFile : public QuorSelfExtractingFile {
 public:
  explicit TestSelfExtractingFile(std::string shell_path)
      : QuorSelfExtractingFile(true, false, std::move(shell_path)) {}

  bool Finish(const SelfExtractingContents& contents) {
    if (!AppendContents(GetSelfExtractor(), *this, QuorFile::GetLength(), contents))
      return false;
    SetTocOffset(GetSelfExtractor().GetTocEndOffset());
    return true;
  }
};

// Opened with modeCreate | modeReadWrite; each medium at most `span` bytes long, the first one
// holding the shell.
class TestSegmentedSelfExtractingFile : public SFXMediaControl {
 public:
  TestSegmentedSelfExtractingFile(std::string shell_path, std::uint64_t span)
      : SFXMediaControl(true, false, span, std::move(shell_path)) {}

  bool Finish(const SelfExtractingContents& contents) {
    if (!AppendContents(GetSelfExtractor(), *this, GetLength64(), contents))
      return false;
    SetTocEndOffset(GetSelfExtractor().GetTocEndOffset());
    return true;
  }
};

}  // namespace kyvfile_testing

#endif  // ENGINE_KYVFILE_TESTS_TEST_SELF_EXTRACTING_FILE_H_
