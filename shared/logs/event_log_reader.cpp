#include "shared/logs/event_log_reader.h"

#include <algorithm>

#include "platform/win/files.h"
#include "shared/files/memory_file.h"
#include "shared/logs/log_strings.h"

namespace {

bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

void SkipLineEnds(const char** position, const char* end) {
  while (*position < end && IsLineEnd(**position))
    ++*position;
}

// Moves past one line end (CR LF, CR or LF), so that an empty line stays a line.
void SkipOneLineEnd(const char** position, const char* end) {
  if (*position < end && **position == '\r')
    ++*position;
  if (*position < end && **position == '\n')
    ++*position;
}

bool ReadLine(const char** position, const char* end, std::string* line) {
  const char* stop = std::find_if(*position, end, IsLineEnd);
  if (stop == end)
    return false;
  line->assign(*position, stop);
  *position = stop;
  return true;
}

}  // namespace

bool EventLogEntry::Parse(const char** position, const char* end) {
  std::string word;
  SkipLineEnds(position, end);
  if (!ReadLine(position, end, &word))
    return false;
  if (word == LoadLogText(kErrorWord))
    level = 0;
  else if (word == LoadLogText(kWarningWord))
    level = 1;
  else
    level = 2;
  SkipOneLineEnd(position, end);
  if (!ReadLine(position, end, &context))
    return false;
  SkipOneLineEnd(position, end);
  return ReadLine(position, end, &text);
}

EventLogReader::EventLogReader() = default;

EventLogReader::~EventLogReader() = default;

bool EventLogReader::Open(const std::string& file_name, std::uint64_t offset) {
  valid_ = false;
  file_.reset();
  file_name_ = file_name;
  try {
    file_ = std::make_unique<MemoryFile>(file_name.c_str(), win::GENERIC_READ, nullptr, 0,
                                         win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                                         win::OPEN_EXISTING, nullptr, 0, 0, 0, 0, 0);
  } catch (const MemoryFileException&) {
    return false;
  }
  const char* begin = static_cast<const char*>(file_->GetAddress());
  const std::uint64_t size = file_->GetSize();
  if (!begin || size == 0) {
    file_.reset();
    return false;
  }
  position_ = begin;
  end_ = begin + size;
  valid_ = true;
  if (offset > 0 && offset <= size) {
    position_ = begin + offset;
    return true;
  }
  const std::string header = LoadLogText(kEventLogHeader);
  auto line_ends = std::count_if(header.begin(), header.end(), IsLineEnd);
  while (line_ends > 0 && position_ < end_) {
    if (IsLineEnd(*position_))
      --line_ends;
    ++position_;
  }
  valid_ = true;
  return true;
}

bool EventLogReader::Next() {
  if (valid_ && !entry_.Parse(&position_, end_))
    valid_ = false;
  return valid_;
}
