// Puts a self-extracting file together: copies the extractor shell program to the front of a new
// file, keeps the list of files to ship with their places, appends the files not yet in the file
// and writes a complete table of contents behind them. Each call of AppendFilesAndWriteToc
// leaves the older tables in the file; only the newest is read.
#ifndef ENGINE_KYVFILE_SELF_EXTRACTOR_H_
#define ENGINE_KYVFILE_SELF_EXTRACTOR_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/kyvfile/self_extractor_table_of_contents.h"

namespace mfc {
class CFile;
}

class SelfExtractor {
 public:
  enum Result : int {
    kDone = 1000,
    kNothingToWrite = 1001,
    kCopyFailed = 1002,
    kCannotOpen = 1003,
    kNoDiskSpace = 1006,
  };
  // The extractor shell program is exactly this long; the KYV data follows it.
  static constexpr std::uint64_t kShellSize = 405604;
  // The largest self-extracting file, shell included; no file longer than this can be shipped.
  static constexpr std::uint64_t kMaxFileLength = 0x7FFFFFEA;
  // The entry of the KYV data, which is in the file already and is never extracted.
  static constexpr char kPayloadEntryName[] = "KYVFile -- Not Extracted";

  using EntryCallBack = std::function<void(const SelfExtractorEntry&)>;

  SelfExtractor() = default;

  // Refused when an entry has the same source path (exact comparison), when the file does not
  // open, is longer than kMaxFileLength (`too_large` then tells), or would be extracted outside
  // the extraction folder.
  bool AddFile(const std::string& path,
               std::int32_t folders_kept,
               std::uint8_t extract,
               bool* too_large = nullptr);
  // Takes over the entries (each present), the lists and the flags of the table ending at
  // `end_offset`; kCannotOpen when it does not read.
  int ReadExistingToc(TalvoraFile& file, std::uint64_t end_offset);
  // Copies the entries not present to the end of `file`, then writes the table behind them.
  // kNothingToWrite without entries, kCannotOpen when a source does not open, kCopyFailed when
  // the table was not written.
  int AppendFilesAndWriteToc(TalvoraFile& file, const EntryCallBack& call_back = nullptr);
  // The first kShellSize bytes of `shell_path` into `target` in 4096-byte pieces. kCannotOpen
  // when the shell does not open, kCopyFailed when a read or write raised.
  static int CopyShell(const std::string& shell_path, mfc::CFile& target);

  // Reads the table of the self-extracting file `file_path` (at its end in the plain form; in
  // the segment form through a reading media control, which asks for spanned media) and writes
  // each entry marked for extraction into `folder`, its folders created. The lists and flags of
  // the table are available afterwards whatever the result. kCannotOpen when the file or its
  // table does not read, kNoDiskSpace when the marked entries do not fit on the folder's drive,
  // kCopyFailed when an entry could not be written (the others still are). A name that would
  // leave `folder` is never written.
  int Extract(const std::string& file_path, const std::string& folder);

  // The entry of the KYV data at kShellSize: in the file already, never extracted.
  static SelfExtractorEntry MakePayloadEntry(std::uint64_t length);

  void SetEntries(std::vector<SelfExtractorEntry> entries);
  const std::vector<SelfExtractorEntry>& GetEntries() const { return contents_.entries; }
  void SetPrograms(std::vector<std::string> programs, std::vector<std::string> parameters);
  const std::vector<std::string>& GetPrograms() const { return contents_.programs; }
  const std::vector<std::string>& GetParameters() const { return contents_.parameters; }
  bool GetAutomaticCleanup() const { return contents_.automatic_cleanup; }
  void SetAutomaticCleanup(bool on) { contents_.automatic_cleanup = on; }
  bool GetLeaveLastRunning() const { return contents_.leave_last_running; }
  void SetLeaveLastRunning(bool on) { contents_.leave_last_running = on; }
  // Where the last table written ends; 0 before one was written.
  std::uint64_t GetTocEndOffset() const { return toc_end_offset_; }

 private:
  int ExtractSegments(const std::string& file_path, const std::string& folder);
  int ExtractMarkedEntries(mfc::CFile& source, const std::string& folder);

  SelfExtractorTableOfContents contents_;
  std::uint64_t toc_end_offset_ = 0;
};

#endif  // ENGINE_KYVFILE_SELF_EXTRACTOR_H_
