// The table of contents of a self-extracting file: the files it carries with their places, the
// programs the extractor shell runs with their parameters, and the shell's two flags. It is
// written forward in one piece behind the files it lists and read backwards from its end, so a
// reader needs only the end offset.
#ifndef ENGINE_KYVFILE_SELF_EXTRACTOR_TABLE_OF_CONTENTS_H_
#define ENGINE_KYVFILE_SELF_EXTRACTOR_TABLE_OF_CONTENTS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TalvoraFile;

struct SelfExtractorEntry {
  // The last `folders_kept` folder names of the source path and a backslash each, then the
  // stored name. Never more folders than the path holds below its drive or share.
  std::string GetTableName() const;

  // The text after the last backslash of the source path.
  std::string file_name;
  // The name the file is extracted under.
  std::string stored_name;
  // Where the file was found; after reading, the name the table holds.
  std::string source_path;
  std::uint64_t length = 0;
  std::uint64_t offset = 0;
  std::int32_t folders_kept = 0;
  // 1: the shell extracts the file; 0: it stays (the KYV data).
  std::uint8_t extract = 0;
  // The bytes are in the file already and are not copied again. Not stored.
  bool present = false;
};

struct SelfExtractorTableOfContents {
  enum Result : int {
    kDone = 2000,
    // End offset 0, marker or version wrong, or a count or length the table cannot hold.
    kNotATable = 2001,
    kNoEntries = 2002,
    kWriteFailed = 2003,
  };

  // At the file's position. Any exception of the file gives kWriteFailed, leaving what was
  // written.
  int Write(TalvoraFile& file) const;
  // Backwards from `end_offset`. A name that would leave the extraction folder gives kNotATable;
  // exceptions of the file (a short read, a seek before the start) reach the caller.
  int Read(TalvoraFile& file, std::uint64_t end_offset);
  // The first entry whose source path equals `source_path` without regard to case; -1 when none.
  int FindEntry(std::string_view source_path) const;

  std::vector<SelfExtractorEntry> entries;
  // Flag A: the shell removes its extraction folder after the programs have run.
  bool automatic_cleanup = true;
  // Flag B: the shell does not wait for the last program of the run list.
  bool leave_last_running = true;
  std::vector<std::string> programs;
  // One per program.
  std::vector<std::string> parameters;
};

#endif  // ENGINE_KYVFILE_SELF_EXTRACTOR_TABLE_OF_CONTENTS_H_
