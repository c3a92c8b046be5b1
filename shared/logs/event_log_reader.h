// Reading an event log back: the entries after the header, one at a time, from a read-only
// mapping of the file.
#ifndef SHARED_LOGS_EVENT_LOG_READER_H_
#define SHARED_LOGS_EVENT_LOG_READER_H_

#include <cstdint>
#include <memory>
#include <string>

class MemoryFile;

struct EventLogEntry {
  // 0 error, 1 warning, 2 information.
  int level = 2;
  std::string context;
  std::string text;

  // Reads the entry at `*position` (before `end`) and moves past it; false when the data ends
  // before its text line does.
  bool Parse(const char** position, const char* end);
};

class EventLogReader {
 public:
  EventLogReader();
  ~EventLogReader();
  EventLogReader(const EventLogReader&) = delete;
  EventLogReader& operator=(const EventLogReader&) = delete;

  // False, and not valid, for a missing or empty file; else the header is skipped. With an
  // `offset` inside the file, reading begins there instead (an entry's start past the header).
  bool Open(const std::string& file_name, std::uint64_t offset = 0);
  // Reads the next entry into GetEntry; at the end or a damaged entry the reader becomes not
  // valid.
  bool Next();
  bool IsValid() const { return valid_; }
  const EventLogEntry& GetEntry() const { return entry_; }

 private:
  std::string file_name_;
  std::unique_ptr<MemoryFile> file_;
  const char* position_ = nullptr;
  const char* end_ = nullptr;
  bool valid_ = false;
  EventLogEntry entry_;
};

#endif  // SHARED_LOGS_EVENT_LOG_READER_H_
