// FileLog: a log kept in a text file of indented lines (the debug and network logs). A new file
// starts with the date and time; each line is one tab per level of its entry, the text and CR LF;
// closing writes the date and time again. Several processes may append to one file: each write
// goes to the end of the file under the log's named mutex.
#ifndef SHARED_LOGS_FILE_LOG_H_
#define SHARED_LOGS_FILE_LOG_H_

#include <memory>
#include <string>

#include "shared/logs/log.h"

namespace mfc {
class CFile;
}
namespace Talvora {
class SystemTime;
}

// The long date of the user's locale, a blank and the time; "-" for an extreme time.
std::string FormatTimeStampLong(const Talvora::SystemTime& time);

class FileLog : public Log {
 public:
  // CFile flags: write, share deny none, no truncate, binary; then the same with create.
  static constexpr win::UINT kOpenFlags = 0xA041;
  static constexpr win::UINT kCreateFlags = 0xB041;

  FileLog();
  ~FileLog() override;

  bool DeleteFile() override;
  bool CloseFile() override;
  bool WriteHexDump(const void* data, std::size_t length) override;
  bool WriteLine(const std::string& text) override;

  // Opens the file unless it is open, making its folder; a new file gets the header. When
  // another process holds the file without sharing, the log goes on in the next free "#n" name.
  virtual bool Open();
  virtual bool WriteHeader();
  virtual bool WriteFooter();

  bool IsOpen() const;

 protected:
  // Appends the bytes at the end of the file; false after a file error.
  bool Append(const std::string& bytes);

 private:
  std::unique_ptr<mfc::CFile> file_;
};

#endif  // SHARED_LOGS_FILE_LOG_H_
